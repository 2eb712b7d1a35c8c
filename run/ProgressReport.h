#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class Session;

// How a run gets on over play time: the stage, the gold and the hero level, sampled every few
// game seconds, drawn as one SVG with three lines over a shared time axis.
class ProgressReport {
  public:
    struct Sample {
        double seconds;  // game time
        int stage;
        int64_t gold;
        int level;
    };
    static constexpr double kEvery = 10.0;  // game seconds between samples

    // Takes a sample when one is due (call after every frame).
    void afterFrame(Session& session);
    const std::vector<Sample>& samples() const { return samples_; }
    // Game seconds at which the run first stood on this stage, or a negative number.
    double reached(int stage) const;

    std::string svg() const;
    // "" when written, else one line saying why not.
    std::string write(const std::string& path) const;

  private:
    std::vector<Sample> samples_;
    double next_ = 0;
    double gameTime_ = 0;
    std::vector<double> firstOnStage_;
};

}  // namespace qm
