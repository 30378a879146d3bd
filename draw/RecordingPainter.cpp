/*
 * Records drawing calls as a flat list of commands and plays them back on another painter. Each
 * drawing method appends one command, with its numbers in a fixed array of doubles and any status
 * text in a separate list that the command refers to by index. replay() walks the commands in
 * order and turns each one back into the call it came from, and sameAs() compares two records.
 * restart() begins a new record while keeping the memory of the old one.
 */
#include <orbilon/draw/RecordingPainter.h>

#include <cstring>

namespace orbilon {

RecordingPainter::RecordingPainter() : Painter(0.0f, 0.0f, 1.0f, +1, +1), textsUsed(0) {}

void RecordingPainter::restart() {
    commands.clear();
    // The strings themselves stay in texts for reuse; only the count of those in use goes back to
    // 0.
    textsUsed = 0;
}

// Unused values, colour, text and field get fixed defaults, which lets sameAs() compare them
// without knowing which ones a kind uses.
void RecordingPainter::add(Kind kind, double a, double b, double c, double d, double e) {
    commands.push_back(Command{kind, transparentColour, 0, 0, {a, b, c, d, e}});
}

// Returns the index of the stored text. After a record with three texts and a restart, the next
// text overwrites index 0, texts still holds three strings and textsUsed becomes 1.
std::size_t RecordingPainter::keepText(const std::string& text) {
    if (textsUsed == texts.size()) {
        texts.push_back(text);
    } else {
        texts[textsUsed] = text;  // within the capacity it already has, as a rule
    }
    return textsUsed++;
}

void RecordingPainter::clear() { add(Kind::clear); }

void RecordingPainter::drawCircle(float x, float y, float radius) {
    add(Kind::circle, x, y, radius);
}

void RecordingPainter::drawLine(float x1, float y1, float x2, float y2) {
    add(Kind::line, x1, y1, x2, y2);
}

void RecordingPainter::drawRectangle(float x, float y, float width, float height) {
    add(Kind::rectangle, x, y, width, height);
}

void RecordingPainter::drawCapsule(float x, float y, float halfLength, float radius, float angle) {
    add(Kind::capsule, x, y, halfLength, radius, angle);
}

void RecordingPainter::setBrushColour(Colour colour) {
    add(Kind::brush);
    commands.back().colour = colour;
}

void RecordingPainter::setPenColour(Colour colour) {
    add(Kind::pen);
    commands.back().colour = colour;
}

void RecordingPainter::drawArrow(float x1, float y1, float x2, float y2) {
    add(Kind::arrow, x1, y1, x2, y2);
}

void RecordingPainter::showStatus(const std::string& text) {
    // Stored before the command is added, so a failed copy leaves no command without its text.
    const std::size_t kept = keepText(text);
    add(Kind::status);
    commands.back().text = kept;
}

void RecordingPainter::showStatus(const std::string& text, int field) {
    const std::size_t kept = keepText(text);
    add(Kind::statusInField);
    commands.back().text = kept;
    commands.back().field = field;
}

void RecordingPainter::drawVector(const Vector2& origin, const Vector2& vector) {
    add(Kind::vector, origin.x, origin.y, vector.x, vector.y);
}

void RecordingPainter::drawTorque(const Vector2& centre, double angle, double torque) {
    add(Kind::torque, centre.x, centre.y, angle, torque);
}

// The target must be another painter: recording into this one would grow commands while the loop
// runs over it.
void RecordingPainter::replay(Painter& target) const {
    for (const Command& command : commands) {
        const double* v = command.value;
        // Narrows back to the float that was passed in; widening it to double lost nothing.
        // Vectors and torques were given as doubles and skip this step.
        const auto f = [v](int i) { return static_cast<float>(v[i]); };
        switch (command.kind) {
        case Kind::clear:
            target.clear();
            break;
        case Kind::circle:
            target.drawCircle(f(0), f(1), f(2));
            break;
        case Kind::line:
            target.drawLine(f(0), f(1), f(2), f(3));
            break;
        case Kind::rectangle:
            target.drawRectangle(f(0), f(1), f(2), f(3));
            break;
        case Kind::capsule:
            target.drawCapsule(f(0), f(1), f(2), f(3), f(4));
            break;
        case Kind::brush:
            target.setBrushColour(command.colour);
            break;
        case Kind::pen:
            target.setPenColour(command.colour);
            break;
        case Kind::arrow:
            target.drawArrow(f(0), f(1), f(2), f(3));
            break;
        case Kind::status:
            target.showStatus(texts[command.text]);
            break;
        case Kind::statusInField:
            target.showStatus(texts[command.text], command.field);
            break;
        case Kind::vector:
            target.drawVector(Vector2(v[0], v[1]), Vector2(v[2], v[3]));
            break;
        case Kind::torque:
            target.drawTorque(Vector2(v[0], v[1]), v[2], v[3]);
            break;
        }
    }
}

// Two records are the same when they have equal length and match command by command, so the order
// of calls counts.
bool RecordingPainter::sameAs(const RecordingPainter& other) const {
    if (commands.size() != other.commands.size()) return false;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& a = commands[i];
        const Command& b = other.commands[i];
        // Bit for bit, so that a NaN equals itself and -0 differs from 0.
        if (a.kind != b.kind || a.field != b.field || !(a.colour == b.colour) ||
            std::memcmp(a.value, b.value, sizeof a.value) != 0) {
            return false;
        }
        const bool status = a.kind == Kind::status || a.kind == Kind::statusInField;
        // Texts are compared by content, each index being looked up in its own record's list.
        if (status && texts[a.text] != other.texts[b.text]) return false;
    }
    return true;
}

}  // namespace orbilon
