#include "actions/Sequence.h"

#include <algorithm>

#include "core/Log.h"

namespace glen {

Sequence::Sequence(std::vector<Ptr<Action>> steps) : ActionInterval(0), steps_(std::move(steps)) {
    double t = 0;
    for (auto& s : steps_) {
        starts_.push_back(t);
        if (s->duration() < 0 || t < 0) {
            t = -1;
        } else {
            t += s->duration();
        }
    }
    duration_ = t;
    started_.assign(steps_.size(), 0);
}

Ptr<Sequence> Sequence::create(std::vector<Ptr<Action>> steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i]) {
            log("Sequence: step %zu is missing; the sequence is not built", i);
            return {};
        }
        // Only the last step may be endless: nothing after it would ever run.
        if (steps[i]->duration() < 0 && i + 1 < steps.size()) {
            log("Sequence: step %zu never ends, so the steps after it could never run", i);
            return {};
        }
    }
    return makePtr<Sequence>(std::move(steps));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    std::fill(started_.begin(), started_.end(), 0);
}

void Sequence::startStep(size_t i) {
    if (started_[i]) return;
    started_[i] = 1;
    steps_[i]->startWithTarget(target_);
}

double Sequence::advance(double dt) {
    if (done_) return dt;
    double remaining = dt;
    while (current_ < steps_.size()) {
        // Hold the step: a call-back in it may stop this sequence and drop it.
        Ptr<Action> step = steps_[current_];
        startStep(current_);
        const double left = step->advance(remaining);
        if (!target_) {
            // A step removed the node or stopped its actions: this run is over.
            done_ = true;
            return 0;
        }
        if (left < 0) {
            elapsed_ += remaining;
            if (duration_ < 0) return std::min(left, -kActionTimeEpsilon);
            return std::min(left - (duration_ - stepEnd(current_)), -kActionTimeEpsilon);
        }
        step->stop();
        elapsed_ += remaining - left;
        remaining = left;
        ++current_;
    }
    done_ = true;
    return remaining;
}

void Sequence::applyProgress(double t) {
    if (duration_ < 0 || steps_.empty()) return;
    const size_t last = steps_.size() - 1;
    const double time = t * duration_;
    // An ease that overshoots and comes back moves the time backwards: return
    // to the step that holds it, undoing the later one.
    while (current_ > 0 && time < stepEnd(current_ - 1)) {
        if (started_[current_]) applyProgressTo(*steps_[current_], 0);
        --current_;
    }
    while (current_ < last && time >= stepEnd(current_)) {
        startStep(current_);
        applyProgressTo(*steps_[current_], 1);
        if (!target_) return;
        ++current_;
    }
    startStep(current_);
    // The last step takes any overshoot past the end; at the end itself it
    // gets exactly 1, whatever the rounding of the step times.
    const double d = steps_[current_]->duration();
    const double local = (current_ == last && t == 1) || d <= 0 ? 1 : (time - starts_[current_]) / d;
    applyProgressTo(*steps_[current_], local);
}

void Sequence::stop() {
    for (size_t i = 0; i < steps_.size(); ++i)
        if (started_[i]) steps_[i]->stop();
    ActionInterval::stop();
}

Ptr<Action> Sequence::clone() const {
    std::vector<Ptr<Action>> copies;
    for (auto& s : steps_) copies.push_back(s->clone());
    return create(std::move(copies));
}

Ptr<Action> Sequence::reverse() const {
    std::vector<Ptr<Action>> reversed;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        Ptr<Action> r = (*it)->reverse();
        if (!r) return {};
        reversed.push_back(std::move(r));
    }
    return create(std::move(reversed));
}

} // namespace glen
