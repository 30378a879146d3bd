/*
 * Lets tests set expectations on what is drawn without a window, by mocking the drawing calls of
 * Painter on top of a real base object with a fixed transform.
 */
#pragma once

#include <gmock/gmock.h>

#include <string>

#include <orbilon/draw/Painter.h>

namespace orbilon {

// A painter with the window's transform whose drawing calls can be expected.
class MockPainter : public Painter {
public:
    MockPainter() : Painter(0.0f, 400.0f, 100.0f, 1, -1) {}

    // The override marks make the build fail if a signature here stops matching Painter's, instead
    // of leaving a mock that is never called.
    MOCK_METHOD(void, clear, (), (override));
    MOCK_METHOD(void, drawCircle, (float x, float y, float radius), (override));
    MOCK_METHOD(void, drawLine, (float x1, float y1, float x2, float y2), (override));
    MOCK_METHOD(void, drawRectangle, (float x, float y, float width, float height), (override));
    MOCK_METHOD(void, drawCapsule, (float x, float y, float halfLength, float radius, float angle),
                (override));
    MOCK_METHOD(void, setBrushColour, (Colour colour), (override));
    MOCK_METHOD(void, setPenColour, (Colour colour), (override));
    MOCK_METHOD(void, drawArrow, (float x1, float y1, float x2, float y2), (override));
    // The two showStatus overloads differ only in the field argument, so an expectation has to
    // give its arguments or matchers to select one.
    MOCK_METHOD(void, showStatus, (const std::string& text), (override));
    MOCK_METHOD(void, showStatus, (const std::string& text, int field), (override));
    MOCK_METHOD(void, drawVector, (const Vector2& origin, const Vector2& vector), (override));
    MOCK_METHOD(void, drawTorque, (const Vector2& centre, double angle, double torque), (override));
};

}  // namespace orbilon
