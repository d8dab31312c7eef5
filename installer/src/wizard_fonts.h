#pragma once

#include <wx/font.h>

class wxWindow;

// A font of the wizard's pages: not underlined, default encoding. On Windows the family chooses
// the face. Elsewhere the font asks for the face that family chooses on Windows (Arial, Times
// New Roman), which the font configuration maps to a face of the same metrics, so the texts
// fit the fixed layout as they do there.
wxFont WizardFont(int pointSize, wxFontFamily family, wxFontWeight weight);

// Gives the panel, and so every control made on it without a font of its own, the toolkit's
// default font as on Windows, 9 point: the labels' wrap widths are measured in it. Does nothing
// on Windows.
void UseWindowsDefaultFont(wxWindow* panel);
