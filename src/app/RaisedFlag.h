// A flag raised for the length of a scope and lowered however the scope ends.
#pragma once

namespace qv {

// Holds the flag raised while it lives (an announcement to listeners, an edit the owner makes itself).
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace qv
