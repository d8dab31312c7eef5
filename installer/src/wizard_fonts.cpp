/*
 * Makes the wizard's fonts. Windows leaves the face name empty and lets the family decide.
 * Elsewhere, Arial or Times New Roman is named explicitly, and the panel gets a 9-point default.
 */
#include "wizard_fonts.h"

#include <wx/window.h>

#ifdef _WIN32

wxFont WizardFont(int pointSize, wxFontFamily family, wxFontWeight weight)
{
    return wxFont(pointSize, family, wxFONTSTYLE_NORMAL, weight, false, "", wxFONTENCODING_DEFAULT);
}

void UseWindowsDefaultFont(wxWindow*) {}

#else

wxFont WizardFont(int pointSize, wxFontFamily family, wxFontWeight weight)
{
    // Every family other than roman gets Arial.
    const char* face = family == wxFONTFAMILY_ROMAN ? "Times New Roman" : "Arial";
    return wxFont(pointSize, family, wxFONTSTYLE_NORMAL, weight, false, face,
                  wxFONTENCODING_DEFAULT);
}

void UseWindowsDefaultFont(wxWindow* panel)
{
    panel->SetFont(WizardFont(9, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL));
}

#endif
