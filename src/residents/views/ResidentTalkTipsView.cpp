/*
 * Loads the speech bubble layout, keeps hold of its text widget and swaps the words on request.
 * init fails when the layout or that text is missing.
 */
#include "residents/views/ResidentTalkTipsView.h"

#include "config/ResidentCfg.h"
#include "engine/Log.h"
#include "engine/ui/LayoutLoader.h"

bool ResidentTalkTipsView::init() {
    if (!engine::Node::init()) return false;
    engine::Node* layout = engine::ui::LayoutLoader::load("talk.csb");
    if (!layout) return false;
    engine::Node* root = layout->childByName("root");
    _word = root ? engine::findByName<engine::ui::Text>(root, "word") : nullptr;
    if (!_word) {
        engine::logTag(engine::LogLevel::Error, "view", "talk.csb has no text \"word\" under \"root\"");
        return false;
    }
    _word->setText("");
    addChild(layout);
    return true;
}

void ResidentTalkTipsView::setTalkCfg(const ResidentTalkItem* item) {
    // A null line leaves the previous words in place.
    if (_word && item) _word->setText(item->des);
}
