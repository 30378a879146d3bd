#pragma once

#include <cstddef>
#include <vector>

#include <orbilon/scenario/Lesion.h>

class wxMenu;

namespace orbilon {

// The Display menu's "Lesion" submenu: check items that keep groups of
// inputs from the agent's controller (held at 0) and, for a controller with
// neurons, that clamp a neuron's firing at 0.
class LesionMenu {
public:
    // Neurons beyond these have no item; the menu says how many.
    static constexpr std::size_t listedNeurons = 16;

    struct InputItem {
        int id;
        const char* label;
        // The inputs, as --lesion names them.
        const char* inputs;
        const char* help;
    };
    static const std::vector<InputItem>& inputItems();

    // The submenu, with its items disabled until offered.
    static wxMenu* create();
    // Enables the input items and lists the neurons' clamps after them, in
    // place of those of an earlier offer.
    static void offer(wxMenu& menu, std::size_t neurons);
    // The check marks of `lesion`: a group is checked when all its inputs
    // are held; a neuron clamped at another firing than 0 says at which.
    static void show(wxMenu& menu, const Lesion& lesion);
    // The lesion once item `id` is checked (`on`) or unchecked: a group's
    // inputs all held or all let through, a neuron clamped at 0 or let go.
    // Other ids change nothing.
    static Lesion changed(const Lesion& lesion, int id, bool on);
};

}  // namespace orbilon
