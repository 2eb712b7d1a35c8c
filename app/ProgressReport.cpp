/*
 * Follows a game run and draws it as an SVG chart. afterFrame belongs after every frame: it adds
 * up game time, notes when a stage first came up and takes a sample about every kEvery seconds.
 * reached answers from the first-seen times, while svg plots the samples and write saves that plot
 * to a file.
 */
#include "app/ProgressReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "app/Session.h"
#include "core/LuoJi.h"

namespace qm {

void ProgressReport::afterFrame(Session& session) {
    gameTime_ += session.engine().clock().deltaTime();
    LuoJi* l = LuoJi::_luoji.get();
    // Without a LuoJi the time above still counts, but nothing is recorded.
    if (!l) return;
    int stage = l->guanka;
    if (stage >= 0 && stage < 1000) {
        // -1 marks a stage not seen yet: going from stage 2 straight to 5 leaves 3 and 4 at -1,
        // which reached passes on.
        if (firstOnStage_.size() <= static_cast<size_t>(stage))
            firstOnStage_.resize(static_cast<size_t>(stage) + 1, -1.0);
        double& first = firstOnStage_[static_cast<size_t>(stage)];
        if (first < 0) first = gameTime_;
    }
    // The small allowance absorbs rounding in the summed frame times. next_ counts on from now, so
    // one long frame gives one sample, not a burst.
    if (gameTime_ + 1e-9 < next_) return;
    next_ = gameTime_ + kEvery;
    samples_.push_back({gameTime_, stage, l->jinbi, l->zhujidengji});
}

double ProgressReport::reached(int stage) const {
    if (stage < 0 || static_cast<size_t>(stage) >= firstOnStage_.size()) return -1;
    return firstOnStage_[static_cast<size_t>(stage)];
}

std::string ProgressReport::svg() const {
    const double w = 900, h = 420, left = 60, right = 20, top = 30, bottom = 40;
    // The maxima start at 1, so x and y never divide by zero, even with no samples.
    double tMax = 1, gMax = 1;
    int sMax = 1, lMax = 1;
    for (const Sample& s : samples_) {
        tMax = std::max(tMax, s.seconds);
        gMax = std::max(gMax, static_cast<double>(s.gold));
        sMax = std::max(sMax, s.stage);
        lMax = std::max(lMax, s.level);
    }
    auto x = [&](double t) { return left + (w - left - right) * t / tMax; };
    // SVG y runs down: a value of 0 lands at 380, the maximum at 30.
    auto y = [&](double v, double max) { return top + (h - top - bottom) * (1.0 - v / max); };
    std::string out = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"{0}\" height=\"{1}\" fill=\"#ffffff\"/>\n"
        "<line x1=\"{2}\" y1=\"{3}\" x2=\"{4}\" y2=\"{3}\" stroke=\"#444\"/>\n"
        "<line x1=\"{2}\" y1=\"{5}\" x2=\"{2}\" y2=\"{3}\" stroke=\"#444\"/>\n"
        "<text x=\"{2}\" y=\"{6}\">game time 0 to {7:.0f} s</text>\n",
        w, h, left, h - bottom, w - right, top, h - 12, tMax);
    struct Series {
        const char* name;
        const char* colour;
        double max;
        double (*value)(const Sample&);
    };
    // Each series is scaled to its own maximum, so large gold figures do not flatten the stage
    // line.
    const Series series[] = {
        {"stage", "#d62728", static_cast<double>(sMax),
         [](const Sample& s) { return static_cast<double>(s.stage); }},
        {"gold", "#bc8f00", gMax, [](const Sample& s) { return static_cast<double>(s.gold); }},
        {"level", "#1f77b4", static_cast<double>(lMax),
         [](const Sample& s) { return static_cast<double>(s.level); }},
    };
    double legend = left + 10;
    for (const Series& s : series) {
        std::string points;
        for (const Sample& p : samples_)
            points += fmt::format("{:.1f},{:.1f} ", x(p.seconds), y(s.value(p), s.max));
        out += fmt::format(
            "<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"2\" points=\"{}\"/>\n", s.colour,
            points);
        out += fmt::format("<text x=\"{:.0f}\" y=\"20\" fill=\"{}\">{} (top {:.0f})</text>\n",
                           legend, s.colour, s.name, s.max);
        legend += 200;
    }
    out += "</svg>\n";
    return out;
}

std::string ProgressReport::write(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return "cannot write " + path;
    file << svg();
    // Flushed before the check, so a write that fails late, as on a full disk, is still reported.
    file.flush();
    if (!file) return "cannot write " + path;
    return "";
}

}  // namespace qm
