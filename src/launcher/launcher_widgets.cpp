/*
 * Builds the small controls and the icon that the launcher's windows share. The control functions
 * create a child of the given parent and return it unplaced: the caller adds it to a sizer, and
 * the parent window destroys it. The icon runs from a character pattern through a 16 x 16 image,
 * scaled to the asked size, into a bundle of several sizes.
 */
#include "launcher/launcher_widgets.h"

#include <cstdint>

#include <wx/image.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxWindow* HintText(wxWindow* parent, const wxString& text) {
  auto* t = new wxStaticText(parent, wxID_ANY, text);
  t->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  return t;
}

wxSpinCtrl* MakeSpinCtrl(wxWindow* parent, int width, int min, int max, int initial) {
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, min, max,
                              initial);
  // A lower limit only: width 64 at 150 % display scaling gives w = 96, and a control whose best
  // width is 96 or more keeps it. The -1 leaves the height to the control.
  const int w = parent->FromDIP(width);
  if (spin->GetBestSize().x < w) spin->SetInitialSize(wxSize(w, -1));
  return spin;
}

wxBitmap DrawIconBitmap(int size) {
  static const char* const kPattern[16] = {
      "................", ".......yy.......", ".......##.......", ".......##.......",
      ".......o#.......", "..############..", ".##############.", "..############..",
      ".......##.......", ".......##.......", ".......##.......", ".....######.....",
      "................", "................", "................", "................",
  };
  wxImage image(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t r, g, b;
      switch (kPattern[y][x]) {
        case '#': r = 94, g = 107, b = 58; break;
        case 'o': r = 32, g = 40, b = 48; break;
        case 'y': r = 255, g = 208, b = 64; break;
        default:
          if (y <= 8) {
            r = 111, g = 168, b = 224;  // sky
          } else if (y == 9) {
            r = 184, g = 216, b = 240;  // horizon
          } else if (y == 12 && (x & 2) == 0) {
            // Bit 1 of x is clear for x = 0, 1, 4, 5, 8, 9, 12 and 13: crests two pixels wide with
            // gaps of two.
            r = 232, g = 240, b = 248;  // wave crests
          } else {
            r = 28, g = 74, b = 140;  // sea
          }
      }
      image.SetRGB(x, y, r, g, b);
    }
  }
  // Nearest keeps the pixels hard-edged and adds no blended colours.
  image.Rescale(size, size, wxIMAGE_QUALITY_NEAREST);
  return wxBitmap(image);
}

wxIconBundle MakeIconBundle() {
  wxIconBundle bundle;
  for (int size : {16, 20, 24, 32, 48, 64, 256}) {
    wxIcon icon;
    icon.CopyFromBitmap(DrawIconBitmap(size));
    bundle.AddIcon(icon);
  }
  return bundle;
}
