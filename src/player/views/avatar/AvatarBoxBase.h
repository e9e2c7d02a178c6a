#pragma once

#include <string>
#include <vector>

#include "config/SystemCfg.h"
#include "framework/BoxViewBase.h"

class ResidentInfo;

namespace engine::ui {
class CheckBox;
class TextField;
class Widget;
}  // namespace engine::ui

// The avatar choice shared by the change box and the new player's box ("newPlayer.csb"): two
// gender check boxes, a row of figures in the slots of the box class, a name field and the random
// name and confirm buttons. What a choice does is the subclass's.
class AvatarBoxBase : public BoxViewBase {
public:
    static constexpr int kLayoutZ = 100;
    static constexpr float kFigureScale = 1.4F;

    bool init() override;

    // Fills the slots with the first figures of the list and selects the first; a list shorter
    // than the slots is a data error (out of range).
    void setResidentView(const std::vector<ResidentInfo*>& residents);
    // Puts a name into the field and into the name being edited.
    void setName(const std::string& name);

    const std::string& getEditedName() const { return _name; }
    engine::ui::CheckBox* getSelectedCheckBox() const { return _selectedCheck; }
    engine::ui::Widget* getSelectedItem() const { return _selectedItem; }
    ResidentInfo* getSelectedResident() const;
    engine::ui::TextField* getNameField() const { return _nameField; }
    engine::Node* getRoot() const { return _root; }

protected:
    virtual const std::vector<std::string>& slotNames() const = 0;
    // The gender was chosen (also again, on the selected check box).
    virtual void onGender(GenderType gender) = 0;
    virtual void onRandomClick() = 0;
    virtual void onSureClick() = 0;

    // A click on a check box, also one made by the box itself.
    void selectCheckBox(engine::ui::CheckBox* check);
    engine::ui::CheckBox* checkBoxOf(GenderType gender) const;
    engine::ui::Widget* getItem(ResidentInfo* resident);
    void selectItem(engine::ui::Widget* item);

    engine::Node* _root = nullptr;
    // The item templates by sex, held before clones of theirs share their names.
    engine::ui::Widget* _boyTemplate = nullptr;
    engine::ui::Widget* _girlTemplate = nullptr;
    engine::ui::TextField* _nameField = nullptr;
    engine::ui::CheckBox* _selectedCheck = nullptr;
    engine::ui::Widget* _selectedItem = nullptr;
    std::string _name;

private:
    void onCheckClick(engine::ui::Widget* sender);
    void onItemClick(engine::ui::Widget* sender);
};
