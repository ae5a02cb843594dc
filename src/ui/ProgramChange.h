#pragma once

namespace corvane::ui {

// Guards a change the program makes to a control, so that it reaches no notification handler:
// `flag` is set while the guard lives and given back its value after. Window thread only.
class ProgramChange {
public:
    explicit ProgramChange(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~ProgramChange() { flag_ = saved_; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

private:
    bool& flag_;
    bool saved_;
};

} // namespace corvane::ui
