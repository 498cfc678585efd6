// Small pieces shared by the launcher's pages and dialogs.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/string.h>
#include <wx/window.h>

// A static text in the system's grey-text colour.
wxWindow* HintText(wxWindow* parent, const wxString& text);

// A spin control at least width device-independent pixels wide: wider when
// the platform's spin control needs more room for its arrows.
class wxSpinCtrl;
wxSpinCtrl* MakeSpinCtrl(wxWindow* parent, int width, int min, int max, int initial);

// The launcher's picture, drawn from a 16 x 16 pattern and scaled up.
wxBitmap DrawIconBitmap(int size);
wxIconBundle MakeIconBundle();

inline constexpr const char* kAppName = "Varnholt Enhanced";
inline constexpr const char* kAppVersion = "0.3.0";
