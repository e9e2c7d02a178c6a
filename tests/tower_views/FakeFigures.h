/*
 * Lets tests see what the tower asks of its resident figures without drawing any. A figure is a
 * bare engine node; creating it, giving it a state, switching it on or hanging floor tips on it
 * leaves a trace in public containers, while the other requests do nothing. InstalledFigures puts
 * the fake behind TowerFiguresPort and keeps a pointer for reading the traces.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Node.h"
#include "tower/views/TowerFigures.h"

// Resident figures stood in by plain nodes that remember what the tower asked of them.
class FakeFigures final : public TowerFigures {
public:
    engine::Node* create(ResidentInfo* resident) override {
        engine::Node* figure = engine::Node::create();
        made.push_back({resident, figure, std::nullopt});
        return figure;
    }
    void setState(engine::Node* figure, FigureState state) override {
        states[figure] = state;
        // Searched from the newest entry, so if a node's address comes up twice the state goes to
        // the latest figure.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->figure == figure) {
                it->state = state;
                break;
            }
    }
    void setEnabled(engine::Node* figure, bool on) override { shown[figure] = on; }
    void setWalkWidth(engine::Node*, float) override {}
    void addFloorTips(engine::Node* figure, int floor) override { floorTips.emplace_back(figure, floor); }
    void addRewardTips(engine::Node*, int, int) override {}
    void removeTips(engine::Node*) override {}
    void initPool() override {}
    void disposePool() override {}

    struct Made {
        ResidentInfo* resident;
        engine::Node* figure;
        // None: the figure was never told how to behave.
        std::optional<FigureState> state;
    };
    std::vector<Made> made;
    std::map<engine::Node*, FigureState> states;
    std::map<engine::Node*, bool> shown;
    std::vector<std::pair<engine::Node*, int>> floorTips;
};

// The fake installed for the holder's lifetime.
struct InstalledFigures {
    // Declared before scope, whose initializer hands this pointer to a unique_ptr; the port side
    // owns the fake, so nothing here deletes it.
    FakeFigures* fake = new FakeFigures();
    TowerFiguresPort::Scoped scope{std::unique_ptr<TowerFigures>(fake)};
};
