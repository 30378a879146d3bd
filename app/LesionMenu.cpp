/*
 * Translates between a Lesion and the check marks of a menu, keeping no state of its own: the item
 * ids and the lesion passed in carry everything. create() comes first, offer() then enables the
 * inputs and lists the neurons, and show() marks what a lesion holds. changed() turns a click into
 * a new lesion and leaves applying it to the caller. Groups of inputs are compared as 64-bit
 * masks, one bit per input.
 */
#include <orbilon/app/LesionMenu.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <wx/menu.h>

#include <orbilon/app/CommandId.h>

namespace orbilon {

namespace {

// Inputs 0 and 3 give binary 1001, that is 9. The 64-bit one keeps the shift valid for inputs 32
// to 63.
std::uint64_t maskOf(const std::vector<int>& inputs) {
    std::uint64_t mask = 0;
    for (int input : inputs) mask |= std::uint64_t{1} << input;
    return mask;
}

std::uint64_t groupMask(const LesionMenu::InputItem& item) { return maskOf(Lesion::parseInputs(item.inputs)); }

wxString clampLabel(int neuron) { return wxString::Format("Clamp neuron %d", neuron); }

// Starts from an empty lesion; bits at or above Lesion::inputCount are ignored.
Lesion lesionOf(std::uint64_t held, const std::vector<Lesion::Clamp>& clamps) {
    Lesion lesion;
    for (int input = 0; input < Lesion::inputCount; ++input) {
        if (((held >> input) & 1u) != 0) lesion.holdInput(input);
    }
    for (const Lesion::Clamp& clamp : clamps) lesion.clampNeuron(clamp.neuron, clamp.firing);
    return lesion;
}

}  // namespace

const std::vector<LesionMenu::InputItem>& LesionMenu::inputItems() {
    static const std::vector<InputItem> items = {
        {idLesionEyes, "&Eyes", "eyes", "Both eyes' cells reach the controller as 0"},
        {idLesionLeftEye, "&Left eye", "left-eye", "The left eye's cells reach the controller as 0"},
        {idLesionRightEye, "&Right eye", "right-eye", "The right eye's cells reach the controller as 0"},
        {idLesionTouch, "&Touch", "touch", "Both rings of touch cells reach the controller as 0"},
        {idLesionBody, "&Body's own inputs", "axis,push",
         "The axis length and the four pushes reach the controller as 0"},
    };
    return items;
}

wxMenu* LesionMenu::create() {
    wxMenu* menu = new wxMenu;
    for (const InputItem& item : inputItems()) {
        menu->AppendCheckItem(item.id, item.label, item.help);
        menu->Enable(item.id, false);
    }
    return menu;
}

void LesionMenu::offer(wxMenu& menu, std::size_t neurons) {
    for (const InputItem& item : inputItems()) menu.Enable(item.id, true);
    // Everything after the input items is an earlier offer's.
    while (menu.GetMenuItemCount() > inputItems().size()) {
        // Taking items from the end removes the separator and the not-listed line too, while the
        // input items keep their places.
        menu.Destroy(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
    }
    if (neurons == 0) return;
    menu.AppendSeparator();
    // With 20 neurons, 16 get an item and the line below reads "Neurons 16 to 19 not listed".
    const int listed = static_cast<int>(std::min(neurons, listedNeurons));
    for (int n = 0; n < listed; ++n) {
        menu.AppendCheckItem(idClampNeuron + n, clampLabel(n),
                             wxString::Format("Hold neuron %d's firing at 0", n));
    }
    if (neurons > listedNeurons) {
        menu.Append(idNeuronsNotListed,
                    wxString::Format("Neurons %d to %d not listed: use --clamp", listed,
                                     static_cast<int>(neurons) - 1),
                    "");
        menu.Enable(idNeuronsNotListed, false);
    }
}

void LesionMenu::show(wxMenu& menu, const Lesion& lesion) {
    for (const InputItem& item : inputItems()) {
        const std::uint64_t group = groupMask(item);
        // A partly held group stays unchecked: held 010 against group 110 leaves 010, which
        // differs from the group.
        menu.Check(item.id, (lesion.heldMask() & group) == group);
    }
    // Clamp ids are appended without gaps, so the first one missing ends the list.
    for (int id = idClampNeuron; id <= idClampNeuronLast && menu.FindItem(id) != nullptr; ++id) {
        const int neuron = id - idClampNeuron;
        const auto clamp = std::find_if(lesion.clamps().begin(), lesion.clamps().end(),
                                        [&](const Lesion::Clamp& c) { return c.neuron == neuron; });
        const bool clamped = clamp != lesion.clamps().end();
        menu.Check(id, clamped);
        wxString label = clampLabel(neuron);
        if (clamped && clamp->firing != 0.0) label += wxString::Format(" (at %g)", clamp->firing);
        // Set even for neurons let go, so that an earlier " (at 0.5)" disappears from the label.
        menu.SetLabel(id, label);
    }
}

Lesion LesionMenu::changed(const Lesion& lesion, int id, bool on) {
    std::uint64_t held = lesion.heldMask();
    std::vector<Lesion::Clamp> clamps = lesion.clamps();
    for (const InputItem& item : inputItems()) {
        if (item.id != id) continue;
        const std::uint64_t group = groupMask(item);
        // Held 111 with group 011 switched off leaves 100; inputs outside the group keep their
        // state.
        held = on ? held | group : held & ~group;
    }
    if (id >= idClampNeuron && id <= idClampNeuronLast) {
        const int neuron = id - idClampNeuron;
        // The old clamp goes even when checking, so a neuron clamped at 0.5 ends with a single
        // clamp at 0.
        clamps.erase(std::remove_if(clamps.begin(), clamps.end(),
                                    [&](const Lesion::Clamp& c) { return c.neuron == neuron; }),
                     clamps.end());
        if (on) clamps.push_back({neuron, 0.0});
    }
    return lesionOf(held, clamps);
}

}  // namespace orbilon
