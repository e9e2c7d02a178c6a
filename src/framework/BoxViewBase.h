#pragma once

#include <functional>

#include "engine/Node.h"
#include "engine/TableView.h"
#include "engine/ui/Widgets.h"
#include "framework/ViewHelper.h"

// Base of every dialog box: a modal dimming layer, a container for the layout and the close
// button, click listeners with the click sound, a one-second timer and closing. The destructor
// removes the box from every observer list, so boxes observe models freely.
class BoxViewBase : public engine::Node {
public:
    BoxViewBase();
    ~BoxViewBase() override;
    const char* typeName() const override { return "BoxViewBase"; }

    bool init() override;

    virtual void closeBox();
    virtual void onCloseClick(engine::ui::Widget* sender) {}
    virtual void onTimer(void* data) {}
    virtual void showBox();
    virtual void onButtonClick(engine::ui::Widget* sender) {}
    virtual void initCloseBtn();
    virtual void initTouchLayer();
    virtual void onBoxFadeInComplete() {}

    void initWidgetRoot(const char* file);
    void btnAddClickEventListener(engine::ui::Widget* widget, const ViewHelper::ClickCallback& callback,
                                  const char* sound, bool pressed);
    void addBtnClickEventListener(engine::ui::Widget* widget, const char* sound, bool pressed);
    void startTimer();
    void stopTimer();
    void boxFadeInAction();

    // Never given to another box while the process runs: what a call-back that may outlive the
    // box remembers it by (GameView::getBoxById).
    int getBoxId() const { return _boxId; }
    int getBoxTag() const { return _boxTag; }
    void setBoxTag(int tag) { _boxTag = tag; }
    int getBoxType() const { return _boxType; }
    void setBoxType(int type) { _boxType = type; }
    int getShowStyle() const { return _showStyle; }
    void setShowStyle(int style) { _showStyle = style; }
    bool getPurge() const { return _bPurge; }
    void setPurge(bool purge) { _bPurge = purge; }
    int getTimerId() const { return _timerId; }

    engine::Node* getContainer() const { return _container; }
    engine::Node* getWidgetRoot() const { return _widgetRoot; }
    engine::ui::Button* getCloseBtn() const { return _closeBtn; }

protected:
    // For a box that looks its subject up by id whenever it uses it: the subject found, or null
    // with the box closed once the subject has gone (redecorated, replaced, expelled). Nothing of
    // the box may be touched after a null.
    template <class T>
    T* subjectOrClose(T* found) {
        if (!found) closeWithoutSubject();
        return found;
    }

    const int _boxId;
    int _boxTag = -1;
    int _boxType = 0;
    engine::Node* _container = nullptr;
    engine::Node* _widgetRoot = nullptr;
    int _showStyle = 0;
    engine::ui::Button* _closeBtn = nullptr;
    int _timerId = 0;
    bool _bPurge = true;

private:
    void closeWithoutSubject();
};

// The table view of list boxes; it remembers where the last touch ended so a cell handler can
// tell which button of the cell the finger was lifted over.
class BoxTableView : public engine::TableView {
public:
    static BoxTableView* create();
    static BoxTableView* create(engine::TableViewDataSource* source, engine::Size size);
    static BoxTableView* create(engine::TableViewDataSource* source, engine::Size size, engine::Node* container);
    const char* typeName() const override { return "BoxTableView"; }

    void onTouchEnded(const engine::Touch& touch) override;
    void onTouchCancelled(const engine::Touch& touch) override;

    engine::Vec2 getTouchEndPoint() const { return _touchEndPoint; }

private:
    engine::Vec2 _touchEndPoint;
};
