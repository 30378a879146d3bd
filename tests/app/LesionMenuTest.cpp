/*
 * Checks the lesion menu on its own, with no window or running simulation. The first test treats a
 * menu command as a function from one lesion to another, writing the lesions before and after as
 * text for Lesion::parse. The second follows a menu through its life: created with its input items
 * disabled, offered a number of neurons, then shown a lesion that sets marks and labels. The offer
 * has to come before the neuron marks are read, since it adds their items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/menu.h>

#include <orbilon/app/CommandId.h>
#include <orbilon/app/LesionMenu.h>

namespace orbilon {

namespace {


// A group checked holds all its inputs, unchecked lets all of them through,
// whatever held them; clamps and inputs leave each other alone.
TEST(LesionMenu, EachItemChangesItsOwnPartOfTheLesion) {
    struct Case {
        const char* inputs;
        const char* clamps;
        int id;
        bool on;
        const char* afterInputs;
        const char* afterClamps;
    };
    // Groups work on single inputs too: input 3 lies in the right eye, so letting that eye through
    // turns "3,20" into "20". Checking a clamp that is already there replaces its firing, so
    // "3=0.5" becomes "3". The last row sends an id that is no lesion item, which must change
    // nothing.
    const Case cases[] = {
        {"", "", idLesionEyes, true, "eyes", ""},
        {"left-eye", "2", idLesionEyes, true, "eyes", "2"},
        {"eyes,touch", "", idLesionLeftEye, false, "right-eye,touch", ""},
        {"3,20", "", idLesionRightEye, false, "20", ""},
        {"eyes", "", idLesionBody, true, "eyes,axis,push", ""},
        {"axis,left-push,touch", "", idLesionBody, false, "touch", ""},
        {"right-touch", "", idLesionTouch, true, "touch", ""},
        {"push", "3=0.5", idClampNeuron + 3, false, "push", ""},
        {"", "1", idClampNeuron + 15, true, "", "1,15"},
        {"eyes", "3=0.5", idClampNeuron + 3, true, "eyes", "3"},
        {"eyes", "3", idReset, true, "eyes", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " / " << c.clamps << ": " << c.id << (c.on ? " on" : " off"));
        const Lesion after = LesionMenu::changed(Lesion::parse(c.inputs, c.clamps), c.id, c.on);
        EXPECT_EQ(after.heldMask(), Lesion::parse(c.afterInputs, "").heldMask());
        const Lesion expected = Lesion::parse("", c.afterClamps);
        // Equal sizes and a match for each expected clamp make the two lists the same whatever
        // their order, as no row expects a neuron twice.
        ASSERT_EQ(after.clamps().size(), expected.clamps().size());
        for (const Lesion::Clamp& clamp : expected.clamps()) {
            bool found = false;
            for (const Lesion::Clamp& got : after.clamps())
                found = found || (got.neuron == clamp.neuron && got.firing == clamp.firing);
            EXPECT_TRUE(found) << clamp.neuron;
        }
    }
}

// Offered, the input items are enabled and the neurons listed, the first
// sixteen at most; the marks follow the lesion.
TEST(LesionMenu, ListsTheNeuronsAndMarksTheLesion) {
    struct Case {
        std::size_t neurons;
        std::size_t items;
        const char* notListed;
    };
    // Ten neurons give 16 items: the five inputs, ten clamps and one more that comes with the
    // list. Forty give 23: five, one, sixteen clamps and the notice. Neurons count from 0, so
    // those left out are 16 to 39.
    for (const Case& c : {Case{0, 5, nullptr}, Case{10, 16, nullptr}, Case{40, 23, "Neurons 16 to 39"}}) {
        SCOPED_TRACE(c.neurons);
        wxMenu* menu = LesionMenu::create();
        ASSERT_EQ(menu->GetMenuItemCount(), 5u);
        EXPECT_FALSE(menu->IsEnabled(idLesionEyes));
        LesionMenu::offer(*menu, c.neurons);
        EXPECT_EQ(menu->GetMenuItemCount(), c.items);
        for (const LesionMenu::InputItem& item : LesionMenu::inputItems()) EXPECT_TRUE(menu->IsEnabled(item.id));
        const std::size_t listed = std::min<std::size_t>(c.neurons, 16);
        // Covers the whole range of clamp ids, so an item too many is caught as well as a missing
        // one.
        for (int id = idClampNeuron; id <= idClampNeuronLast; ++id) {
            const bool wanted = static_cast<std::size_t>(id - idClampNeuron) < listed;
            // Fatal on a mismatch, because the kind is read through the found item next.
            ASSERT_EQ(menu->FindItem(id) != nullptr, wanted) << id;
            if (wanted) {
                EXPECT_EQ(menu->FindItem(id)->GetKind(), wxITEM_CHECK);
            }
        }
        wxMenuItem* notice = menu->FindItem(idNeuronsNotListed);
        EXPECT_EQ(notice != nullptr, c.notListed != nullptr);
        if (notice != nullptr) {
            EXPECT_TRUE(notice->GetItemLabelText().StartsWith(c.notListed)) << notice->GetItemLabelText();
            EXPECT_FALSE(notice->IsEnabled());
        }

        // Clamps are given only when there are neurons, since without them the menu has no items
        // to mark. Input 30 held by itself must not mark the whole body group.
        LesionMenu::show(*menu, Lesion::parse("left-eye,touch,30", c.neurons > 0 ? "3=0.5,4" : ""));
        EXPECT_FALSE(menu->IsChecked(idLesionEyes));
        EXPECT_TRUE(menu->IsChecked(idLesionLeftEye));
        EXPECT_FALSE(menu->IsChecked(idLesionRightEye));
        EXPECT_TRUE(menu->IsChecked(idLesionTouch));
        EXPECT_FALSE(menu->IsChecked(idLesionBody));
        if (c.neurons > 0) {
            EXPECT_TRUE(menu->IsChecked(idClampNeuron + 3));
            EXPECT_EQ(menu->GetLabelText(idClampNeuron + 3), "Clamp neuron 3 (at 0.5)");
            EXPECT_TRUE(menu->IsChecked(idClampNeuron + 4));
            EXPECT_EQ(menu->GetLabelText(idClampNeuron + 4), "Clamp neuron 4");
            EXPECT_FALSE(menu->IsChecked(idClampNeuron + 5));
            // Let go, the label is plain again.
            LesionMenu::show(*menu, Lesion::parse("eyes", ""));
            EXPECT_TRUE(menu->IsChecked(idLesionEyes));
            EXPECT_TRUE(menu->IsChecked(idLesionLeftEye));
            EXPECT_FALSE(menu->IsChecked(idClampNeuron + 3));
            EXPECT_EQ(menu->GetLabelText(idClampNeuron + 3), "Clamp neuron 3");
        }
        // The menu was never attached to a menu bar, which would have owned it, so the test
        // deletes it.
        delete menu;
    }
}

}  // namespace

}  // namespace orbilon
