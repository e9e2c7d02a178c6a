/*
 * Runs a dressing dialog built from the changeDress.csb layout and keeps an unsaved outfit in two
 * parallel forms: _bones, the skin per bone that the figure draws, and _worn, the decoration per
 * type that the bonuses and the save use. init hides the layout's templates and wires the buttons,
 * showBox copies the profile's state into the preview, and a tab click picks the ids to show and
 * rebuilds the pages. An item click writes both forms, then refreshes figure and bonuses. Nothing
 * reaches the user controller until the save button is tapped. init must have succeeded before
 * showBox, because the later steps search under _root.
 */
#include "player/views/avatar/ChangeDressBox.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "player/views/UserInfoBox.h"
#include "player/views/ViewFind.h"
#include "residents/views/ResidentBoneView.h"
#include "residents/views/ResidentView.h"

using playerviews::seek;
using playerviews::show;

namespace {

constexpr float kFigureScale = 1.2F;

ProfileInfo* avatar() { return Models::user ? Models::user->getProfile() : nullptr; }

// Half the holder's size is its centre only in the holder's own coordinates, so node has to be its
// child. A holder of 100 by 60 gives (50, 30).
void centreIn(engine::Node* node, engine::Node* holder) {
    const engine::Size size = holder->contentSize();
    node->setAnchor({0.5F, 0.5F});
    node->setPosition(size.width / 2, size.height / 2);
}

}  // namespace

// Each name is a check box in the layout, and its number is compared with a decoration's type in
// onTabClick. The first entry is the tab that showBox opens.
const std::vector<std::pair<std::string, int>>& ChangeDressBox::tabs() {
    static const std::vector<std::pair<std::string, int>> list = {
        {"check_head", 1}, {"check_face", 2}, {"check_eyes", 3}, {"check_clothes", 4}, {"check_pants", 5},
    };
    return list;
}

const std::vector<std::string>& ChangeDressBox::pageSlots() {
    static const std::vector<std::string> list = {"point1", "point2", "point3", "point4",
                                                  "point5", "point6", "point7", "point8"};
    return list;
}

// Filled from the front by updateBonuses, so their number limits how many bonuses can be shown at
// once.
const std::vector<std::string>& ChangeDressBox::bonusHolders() {
    static const std::vector<std::string> list = {"dpoint1", "dpoint2", "dpoint3", "dpoint4", "dpoint5"};
    return list;
}

// The key is the bonus kind looked up in the summed bonuses, and the map's ascending keys decide
// which bonus takes the first holder.
const std::map<int, std::string>& ChangeDressBox::bonusTemplates() {
    static const std::map<int, std::string> map = {
        {1, "item_buff_goods_use"},      {2, "item_buff_coin"},           {3, "item_buff_time"},
        {4, "item_buff_goods_recovery"}, {5, "item_buff_elevator_coins"},
    };
    return map;
}

// The sign comes from the effect, not from the number: effect 1 with num 5 and percent gives
// "-5%", while effect 2 with num -3 and no percent gives "+3".
std::string ChangeDressBox::itemBonusText(const DecorateCfg& decoration) {
    char text[32];
    const bool minus = decoration.effect == 1 || decoration.effect == 3;
    std::snprintf(text, sizeof text, minus ? "-%d" : "+%d", std::abs(decoration.num));
    std::string out = text;
    if (decoration.percent) out += "%";
    return out;
}

bool ChangeDressBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("changeDress.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    if (!_root) return false;
    _listTemplate = seek<engine::ui::PageView>(_root, "container_list");
    _pageTemplate = seek<engine::ui::Widget>(_root, "container_page");
    _itemTemplate = seek<engine::ui::Widget>(_root, "item");
    _dots = seek(_root, "container_page_size");
    _dotTemplate = seek<engine::ui::Widget>(_dots, "item_point");
    _figureHolder = seek(_root, "ico_employee");
    // The casts give the braced list one element type; with the mixed pointer types it would not
    // compile.
    for (engine::Node* node : {static_cast<engine::Node*>(_listTemplate), static_cast<engine::Node*>(_pageTemplate),
                               static_cast<engine::Node*>(_itemTemplate), static_cast<engine::Node*>(_dotTemplate)})
        show(node, false);
    // These stay hidden for good: updateBonuses clones them and makes the clones visible.
    for (auto& [kind, name] : bonusTemplates()) show(seek(_root, name.c_str()), false);
    for (auto& [name, type] : tabs()) {
        auto* tab = seek<engine::ui::CheckBox>(_root, name.c_str());
        btnAddClickEventListener(
            tab, [this, tab](engine::ui::Widget*) { onTabClick(tab); }, "btn_normal", true);
    }
    // The lambda reads _worn at the tap, not now, so it sends the outfit as previewed at that
    // moment.
    btnAddClickEventListener(
        seek<engine::ui::Widget>(_root, "btn_save"),
        [this](engine::ui::Widget*) {
        if (Controllers::user) Controllers::user->clickSaveDecoration(this, _worn);
        },
        "btn_normal", true);
    return true;
}

// _worn has to be filled before the tab is opened, because building the items compares each one
// with it to mark the worn one. Without a profile the preview starts with zero bones and no
// decorations.
void ChangeDressBox::showBox() {
    BoxViewBase::showBox();
    ProfileInfo* profile = avatar();
    _bones = profile ? profile->getBones() : std::vector<int>(ProfileInfo::kBoneCount, 0);
    // Forces exactly kBoneCount entries, whatever the profile delivered, so a short list is padded
    // with 0.
    _bones.resize(ProfileInfo::kBoneCount, 0);
    _worn = profile ? profile->getDecorations() : std::map<int, DecorateCfg*>{};
    onTabClick(seek<engine::ui::CheckBox>(_root, tabs().front().first.c_str()));
    updateFigure();
    updateBonuses();
}

void ChangeDressBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

void ChangeDressBox::onTabClick(engine::ui::CheckBox* tab) {
    if (!tab) return;
    if (_selectedTab && _selectedTab != tab) _selectedTab->setSelected(false);
    // The widget flips itself on a tap; the shown tab stays shown.
    tab->setSelected(true);
    _selectedTab = tab;
    // No tab uses 0, so it remains only when the widget's name is not in tabs().
    int type = 0;
    for (auto& [name, t] : tabs()) {
        if (name == tab->name()) type = t;
    }
    // Cleared ahead of the profile check, so a missing profile leads to an empty list and not to
    // the previous tab's items.
    _shown.clear();
    ProfileInfo* profile = avatar();
    const ResidentCfg* cfg = profile ? profile->getCfg() : nullptr;
    if (profile && cfg) {
        for (auto& [id, collected] : profile->getCollected()) {
            if (collected && collected->cfg && collected->cfg->type == type && collected->cfg->sex == cfg->sex)
                _shown.push_back(collected->cfg->id);
        }
    }
    rebuildPages();
}

namespace {

// Looks the id up in the profile of this moment, so a replaced profile yields its own record, or
// null when it lacks the decoration.
CollectedDecorationInfo* collectedOf(int id) {
    ProfileInfo* profile = avatar();
    if (!profile) return nullptr;
    auto it = profile->getCollected().find(id);
    return it != profile->getCollected().end() ? it->second : nullptr;
}

}  // namespace

// Ids that the current profile no longer holds are skipped, so the result can be shorter than
// _shown.
std::vector<CollectedDecorationInfo*> ChangeDressBox::getShownDecorations() const {
    std::vector<CollectedDecorationInfo*> out;
    for (int id : _shown)
        if (CollectedDecorationInfo* collected = collectedOf(id)) out.push_back(collected);
    return out;
}

// The selected item sits in the page view that is about to be removed, so its pointer is dropped
// first; makeItem sets it again if the worn decoration is on this tab.
void ChangeDressBox::rebuildPages() {
    _selectedItem = nullptr;
    engine::ui::PageView* source = _listTemplate;
    engine::ui::Widget* pageSource = _pageTemplate;
    if (_pageView) {
        _pageView->removeFromParent();
        _pageView = nullptr;
    }
    if (!source || !source->parent()) return;
    _pageView = dynamic_cast<engine::ui::PageView*>(ViewHelper::cloneWidget(source));
    if (!_pageView) return;
    _pageView->setVisible(true);
    source->parent()->addChild(_pageView, source->z());
    _pageView->setEventHandler([this](engine::ui::Widget*, int) { updatePageDots(); });

    const int s = kSlotsPerPage;
    const int n = static_cast<int>(_shown.size());
    // Rounds up: 17 decorations give (17 + 7) / 8 = 3 pages, and none give 0.
    const int pages = (n + s - 1) / s;
    std::vector<engine::ui::Widget*> backgrounds;
    for (int p = 0; p < pages && pageSource; ++p) {
        engine::ui::Widget* background = ViewHelper::cloneWidget(pageSource);
        if (!background) break;
        background->setVisible(true);
        background->setAnchor({0, 0});
        background->setPosition(0, 0);
        auto* page = engine::ui::Panel::create();
        page->setContentSize(background->contentSize());
        page->addChild(background);
        _pageView->addPage(page);
        backgrounds.push_back(background);
    }
    // Runs over whole pages, so the last one is filled up with empty items. With 10 decorations i
    // goes to 15: index 9 lands on the second page in "point2", and 10 to 15 become empty. The
    // check against backgrounds covers page clones that failed above.
    for (int i = 0; i < pages * s && i / s < static_cast<int>(backgrounds.size()); ++i) {
        engine::Node* slot =
            seek(backgrounds[static_cast<std::size_t>(i / s)], pageSlots()[static_cast<std::size_t>(i % s)].c_str());
        if (!slot) continue;
        engine::ui::Widget* item = makeItem(i < n ? collectedOf(_shown[static_cast<std::size_t>(i)]) : nullptr, i);
        if (item) slot->addChild(item);
    }
    // Comes last because the dots are counted from the pages just added.
    updatePageDots();
}

// Compares configuration pointers, not ids, and needs a non-null decoration; makeItem calls it
// only after its check for an empty slot.
bool ChangeDressBox::isPreviewWorn(const DecorateCfg* decoration) const {
    auto it = _worn.find(decoration->type);
    return it != _worn.end() && it->second == decoration;
}

engine::ui::Widget* ChangeDressBox::makeItem(CollectedDecorationInfo* decoration, int index) {
    engine::ui::Widget* item = ViewHelper::cloneWidget(_itemTemplate);
    if (!item) return nullptr;
    item->setVisible(true);
    item->setAnchor({0.5F, 0.5F});
    item->setPosition(0, 0);
    item->setTag(index);
    // onItemClick reads this pointer back as a DecorateCfg; null marks an empty slot.
    item->setUserPointer(decoration ? decoration->cfg : nullptr);
    item->setTouchEnabled(true);
    btnAddClickEventListener(
        item, [this](engine::ui::Widget* s) { onItemClick(s); }, "btn_normal", true);

    DecorateCfg* cfg = decoration ? decoration->cfg : nullptr;
    show(seek(item, "item_null"), !cfg);
    engine::Node* background = seek(item, "bgOfitem");
    engine::Node* icon = seek(item, "ico_metrial");
    auto* number = seek<engine::ui::Text>(item, "lb_num");
    show(background, cfg != nullptr);
    show(icon, cfg != nullptr);
    show(number, cfg != nullptr);
    // cfg can be set only when decoration is, so testing it first guards the read of isNew.
    show(seek(item, "ico_new"), cfg && decoration->isNew);
    show(seek(item, "ico_select"), false);
    show(seek(item, "lbOfItem"), false);
    if (!cfg) return item;

    ProfileInfo* profile = avatar();
    const ResidentCfg* resident = profile ? profile->getCfg() : nullptr;
    if (background && resident) {
        if (ResidentBoneView* portrait = ResidentBoneView::create(resident->bone, cfg)) {
            background->addChild(portrait);
            centreIn(portrait, background);
        }
    }
    if (isPreviewWorn(cfg)) {
        show(seek(item, "ico_select"), true);
        _selectedItem = item;
    }
    // Clears the template's text, so a decoration without an effect shows no number.
    if (number) number->setText(std::string());
    if (cfg->effect != 0) {
        show(seek(item, "lbOfItem"), true);
        if (icon) {
            if (engine::Sprite* buff = ViewHelper::getBuffIcon(cfg->effect)) {
                const engine::Size holder = icon->contentSize();
                const engine::Size size = buff->contentSize();
                // Guards the divisions, then stretches each axis on its own: an 80 by 20 icon in a
                // 40 by 40 holder is scaled by 0.5 and 2.
                if (size.width > 0 && size.height > 0)
                    buff->setScale(holder.width / size.width, holder.height / size.height);
                icon->addChild(buff);
                centreIn(buff, icon);
            }
        }
        if (number) number->setText(itemBonusText(*cfg));
    }
    return item;
}

// Puts the decoration on; tapping a worn one applies it again and does not take it off.
void ChangeDressBox::onItemClick(engine::ui::Widget* item) {
    auto* cfg = item ? static_cast<DecorateCfg*>(item->userPointer()) : nullptr;
    if (!cfg) return;
    for (auto& [bone, skin] : cfg->dress) {
        // A configured bone outside the list raises an exception instead of writing past the end
        // of _bones.
        if (bone < 0 || bone >= static_cast<int>(_bones.size())) throw std::out_of_range(kCfgKeyNotFound);
        _bones[static_cast<std::size_t>(bone)] = skin;
    }
    // Keyed by type, so the new decoration replaces the one worn in the same place.
    _worn[cfg->type] = cfg;
    if (_selectedItem && _selectedItem != item) show(seek(_selectedItem, "ico_select"), false);
    _selectedItem = item;
    show(seek(item, "ico_select"), true);
    updateFigure();
    updateBonuses();
}

// Rebuilds the whole row on each page view event and after each rebuild of the pages.
void ChangeDressBox::updatePageDots() {
    engine::Node* dots = _dots;
    engine::ui::Widget* source = _dotTemplate;
    if (!dots || !source) return;
    // The template stays; only its clones go.
    const std::vector<engine::Node*> old = dots->children();
    // Walks a copy, because removing a child changes the node's own list.
    for (engine::Node* child : old) {
        if (child != source) dots->removeChild(child);
    }
    const int pages = _pageView ? static_cast<int>(_pageView->pages().size()) : 0;
    const int current = _pageView ? _pageView->currentPage() : 0;
    const float w = source->contentSize().width;
    for (int i = 0; i < pages; ++i) {
        engine::ui::Widget* dot = ViewHelper::cloneWidget(source);
        if (!dot) continue;
        dot->setVisible(true);
        // Shifts the row left by half its total width. With w = 10, a gap of 5 and 3 pages the
        // width is 40, and the dots stand at -20, -5 and 10.
        const float x = (w + kDotGap) * static_cast<float>(i) -
                        (static_cast<float>(pages - 1) * kDotGap + w * static_cast<float>(pages)) * 0.5F;
        dot->setPosition(x, 0);
        show(seek(dot, "point_scroll"), i == current);
        dots->addChild(dot);
    }
}

// The first call with a profile creates the figure from that profile and ignores _bones, which
// showBox has just copied from the same place. Later calls put _bones on the existing figure.
void ChangeDressBox::updateFigure() {
    engine::Node* holder = _figureHolder;
    if (!holder) return;
    if (!_figure) {
        ProfileInfo* profile = avatar();
        if (!profile) return;
        holder->removeAllChildren();
        _figure = engine::create<ResidentView>(profile);
        if (!_figure) return;
        holder->addChild(_figure);
        _figure->entryState(ResidentView::STATE_BOX);
        _figure->setScale(kFigureScale);
        _figure->setPosition(0, 0);
        return;
    }
    _figure->changeDress(_bones);
}

void ChangeDressBox::updateBonuses() {
    for (const std::string& name : bonusHolders()) {
        if (engine::Node* holder = seek(_root, name.c_str())) holder->removeAllChildren();
    }
    const std::map<int, int> sums = ProfileInfo::getDecorationAddition(_worn);
    std::size_t next = 0;
    for (auto& [kind, name] : bonusTemplates()) {
        const int d = cfgAt(sums, kind);
        // Kinds that sum to zero take no holder: if only 2 and 5 have a bonus, they go to
        // "dpoint1" and "dpoint2".
        if (std::abs(d) <= 0 || next >= bonusHolders().size()) continue;
        engine::ui::Widget* clone = ViewHelper::cloneWidget(seek<engine::ui::Widget>(_root, name.c_str()));
        engine::Node* holder = seek(_root, bonusHolders()[next].c_str());
        if (!clone || !holder) continue;
        // Advanced only once a clone and its holder are both there, so a failed clone leaves no
        // gap in the row.
        ++next;
        clone->setVisible(true);
        clone->setPosition(0, 0);
        if (auto* text = seek<engine::ui::Text>(clone, "lb_num_buff")) text->setText(UserInfoBox::bonusText(kind, d));
        holder->addChild(clone);
    }
}
