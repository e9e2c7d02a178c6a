#pragma once

#include <memory>
#include <vector>

#include "framework/Tutorial.h"

// The tutorial as a test sees it: what it was told goes into a record the test keeps, and the
// overlay it hands out is the record's.
struct TutorialRecord {
    std::vector<void*> checks;
    int covered = 0;
    int uncovered = 0;
    engine::Node* overlay = nullptr;
};

class RecordingTutorial final : public Tutorial {
public:
    explicit RecordingTutorial(TutorialRecord& record) : record_(record) {}
    void checkGuide(void* target) override { record_.checks.push_back(target); }
    void stepCovered() override { ++record_.covered; }
    void stepUncovered() override { ++record_.uncovered; }
    engine::Node* overlay() override { return record_.overlay; }

private:
    TutorialRecord& record_;
};

// Installs a recording tutorial for the life of the guard.
inline std::unique_ptr<TutorialPort::Scoped> recordTutorial(TutorialRecord& record) {
    return std::make_unique<TutorialPort::Scoped>(std::make_unique<RecordingTutorial>(record));
}
