#pragma once
// The UI: canvases of rectangles laid out in a reference canvas of 1920 x 1080 units; graphics
// (texts and images) whose geometry is rebuilt in the late pass, once per frame and only when it
// changed; controls (buttons, toggles, sliders, input fields) that a player taps and sets; group
// opacity; and mesh effects that rewrite an element's geometry after each rebuild.
//
// Spaces. Canvas units: origin at the bottom-left corner of the canvas, x right, y up; the canvas
// is screen pixels / scale factor wide and high (module settings, UiScreen). Screen pixels: the
// same axes, times the scale factor. Element-local units: canvas units before the scales of the
// element's transform and its ancestors', origin at the element's pivot; a graphic's vertices are
// in this space, so moving an element never rebuilds it. Only the x and y of a transform's local
// scale apply to UI elements; position and rotation of the transform are not used.
//
// Scene-visible names (fields; events list listeners, and hand them the value in brackets):
//   RectTransform  anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta
//   Canvas         sortOrder
//   CanvasGroup    alpha, interactable
//   Text           text, fontSize, alignment, font, color, raycastTarget
//   Image          sprite, fill, color, raycastTarget
//   Button         interactable, onClick
//   Toggle         on, interactable, onValueChanged (bool)
//   Slider         value, min, max, wholeNumbers, interactable, fillRect, onValueChanged (float)
//   InputField     text, interactable, textComponent, onEndEdit (string)
// Every field that has a setter below is bound as a property, so the driver's `set` has the
// setter's effects (a toggle's event, a rebuild).
//
// Components find the module when they are enabled: add the UiModule before creating UI objects.

#include "platform/modules/ui_controls.h"
#include "platform/modules/ui_graphics.h"
#include "platform/modules/ui_layout.h"
#include "platform/modules/ui_module.h"
