/*
 * Records how a run progresses and draws it as an SVG chart. Called after each frame, afterFrame
 * adds up game time, notes when each stage was first seen and takes a sample of stage, gold and
 * level at intervals. The chart is built from those samples alone, except for the mark on the best
 * stage, which uses the exact first time. write puts the chart in a file.
 */
#include "run/ProgressReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/LuoJi.h"
#include "run/Session.h"

namespace qm {

void ProgressReport::afterFrame(Session& session) {
    // Added before the null check, so frames without a LuoJi still count as time.
    gameTime_ += session.engine().clock().deltaTime();
    LuoJi* l = LuoJi::_luoji.get();
    if (!l) return;
    int stage = l->guanka;
    if (stage >= 0 && stage < 1000) {
        // Grows up to the stage just seen, and stages jumped over stay at -1: going from 2
        // straight to 5 leaves 3 and 4 unreached. The bound of 1000 keeps an extreme stage value
        // from sizing the vector.
        if (firstOnStage_.size() <= static_cast<size_t>(stage))
            firstOnStage_.resize(static_cast<size_t>(stage) + 1, -1.0);
        double& first = firstOnStage_[static_cast<size_t>(stage)];
        if (first < 0) first = gameTime_;
    }
    // The small margin keeps rounding in the summed time from putting a sample off by one frame.
    if (gameTime_ + 1e-9 < next_) return;
    // Counted from now and not from the last due time, so one long frame gives one sample and no
    // burst to catch up.
    next_ = gameTime_ + kEvery;
    samples_.push_back({gameTime_, stage, l->jinbi, l->zhujidengji});
}

double ProgressReport::reached(int stage) const {
    if (stage < 0 || static_cast<size_t>(stage) >= firstOnStage_.size()) return -1;
    return firstOnStage_[static_cast<size_t>(stage)];
}

std::string ProgressReport::svg() const {
    const double w = 900, h = 420, left = 60, right = 20, top = 30, bottom = 40;
    // Starting at 1 keeps the scales from dividing by zero when there are no samples or all values
    // are 0.
    double tMax = 1, gMax = 1;
    int sMax = 1, lMax = 1;
    for (const Sample& s : samples_) {
        tMax = std::max(tMax, s.seconds);
        gMax = std::max(gMax, static_cast<double>(s.gold));
        sMax = std::max(sMax, s.stage);
        lMax = std::max(lMax, s.level);
    }
    auto x = [&](double t) { return left + (w - left - right) * t / tMax; };
    // SVG's y grows downwards, hence the 1 - v / max: 0 lands at 380, the bottom axis, and max at
    // 30, the top.
    auto y = [&](double v, double max) { return top + (h - top - bottom) * (1.0 - v / max); };
    std::string out = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"{0}\" height=\"{1}\" fill=\"#ffffff\"/>\n",
        w, h);
    // Stage lines every ten stages (on the stage's scale), labelled on the left.
    for (int stage = 10; stage <= sMax; stage += 10)
        out += fmt::format(
            "<line x1=\"{0}\" y1=\"{1:.1f}\" x2=\"{2}\" y2=\"{1:.1f}\" stroke=\"#e4e4e4\"/>\n"
            "<text x=\"{3}\" y=\"{4:.1f}\" text-anchor=\"end\" fill=\"#d62728\">{5}</text>\n",
            left, y(stage, sMax), w - right, left - 6, y(stage, sMax) + 4, stage);
    // Time marks at a round step that gives at most ten of them.
    double step = 3600 * std::ceil(tMax / 36000);
    // The first step that fits wins: 1000 s is over 16 marks at 60 but 3 at 300, so 300 is taken.
    // Past 18000 s none fits and whole hours stay: 40000 s gives 7200.
    for (double round : {60.0, 300.0, 600.0, 1800.0})
        if (tMax / round <= 10) {
            step = round;
            break;
        }
    for (double t = step; t <= tMax; t += step)
        out += fmt::format(
            "<line x1=\"{0:.1f}\" y1=\"{1}\" x2=\"{0:.1f}\" y2=\"{2}\" stroke=\"#444\"/>\n"
            "<text x=\"{0:.1f}\" y=\"{3}\" text-anchor=\"middle\">{4:.0f}</text>\n",
            x(t), h - bottom, h - bottom + 5, h - bottom + 18, t);
    out += fmt::format(
        "<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" stroke=\"#444\"/>\n"
        "<line x1=\"{0}\" y1=\"{3}\" x2=\"{0}\" y2=\"{1}\" stroke=\"#444\"/>\n"
        "<text x=\"{0}\" y=\"{4}\">game time, seconds (0 to {5:.0f})</text>\n",
        left, h - bottom, w - right, top, h - 4, tMax);
    // Where the run first stood on its best stage.
    if (double at = reached(sMax); at >= 0) {
        bool late = x(at) > w / 2;  // the label reads away from the edge
        out += fmt::format(
            "<line x1=\"{0:.1f}\" y1=\"{1}\" x2=\"{0:.1f}\" y2=\"{2}\" stroke=\"#d62728\" "
            "stroke-dasharray=\"4 3\"/>\n"
            "<text x=\"{3:.1f}\" y=\"{4}\" text-anchor=\"{7}\" fill=\"#d62728\">stage {5} at "
            "{6:.0f} s</text>\n",
            x(at), top, h - bottom, x(at) + (late ? -4 : 4), h - bottom - 8, sMax, at,
            late ? "end" : "start");
    }
    struct Series {
        const char* name;
        const char* colour;
        double max;
        double (*value)(const Sample&);
    };
    // Each line is scaled to its own maximum, so the three share the height but not a unit; the
    // legend gives each top value.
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
    // Flushed before the second check, since a full disk may only show once the buffered text is
    // written out.
    file.flush();
    if (!file) return "cannot write " + path;
    return "";
}

}  // namespace qm
