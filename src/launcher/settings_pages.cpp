// The graphics and aircraft-size pages and their slider rows.
#include <algorithm>
#include <initializer_list>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "launcher/launcher_frame.h"
#include "launcher/launcher_widgets.h"
#include "launcher/settings_store.h"

namespace {

// Label, slider, spin control and unit in one row of a four-column grid;
// slider and spin control always show the same value.
void SliderRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, const wxString& unit,
               const wxString& help, int min, int max, int pageStep, wxSlider** sliderOut, wxSpinCtrl** spinOut) {
  // One arrow step is a tenth of a page, rounded down: 1024 gives 102 and 50 gives 5. Small pages
  // use 1, as the division would give 0 below 10.
  const int lineStep = pageStep >= 11 ? pageStep / 10 : 1;
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* slider = new wxSlider(parent, wxID_ANY, min, min, max, wxDefaultPosition, wxSize(parent->FromDIP(220), -1),
                              wxSL_HORIZONTAL);
  slider->SetPageSize(pageStep);
  slider->SetLineSize(lineStep);
  slider->SetToolTip(help);
  // Slider and spin control both start at min, so they agree before the page sets real values.
  wxSpinCtrl* spin = MakeSpinCtrl(parent, 80, min, max, min);
  spin->SetIncrement(lineStep);
  spin->SetToolTip(help);
  grid->Add(slider, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  grid->Add(spin, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);  // one width down the column
  grid->Add(HintText(parent, unit), 0, wxALIGN_CENTER_VERTICAL);

  // Setting a slider from code sends no wxEVT_SLIDER, so these two handlers don't call each other
  // in a circle.
  slider->Bind(wxEVT_SLIDER, [slider, spin](wxCommandEvent&) { spin->SetValue(slider->GetValue()); });
  spin->Bind(wxEVT_SPINCTRL, [slider, spin](wxSpinEvent&) { slider->SetValue(spin->GetValue()); });
  // Typing goes to the slider at every key, clamped: the pages read the
  // sliders, so a number typed past the range ("500" of 10..400) stands as
  // its limit and not as the last prefix that was in range ("50").
  spin->Bind(wxEVT_TEXT, [slider, spin](wxCommandEvent& e) {
    int v = 0;
    // A text that is no number yet, such as an empty field or a lone minus sign, leaves the slider
    // where it was. Only the slider is set: writing the clamped value back would disturb the
    // typing, as a "5" on the way to "50" would turn into "10".
    if (TypedSetting(std::string(e.GetString().utf8_str()), spin->GetMin(), spin->GetMax(), &v)) slider->SetValue(v);
    // Lets the control's own handling of the event go on.
    e.Skip();
  });
  *sliderOut = slider;
  *spinOut = spin;
}

// Gives the label and unit columns of grids that are stacked one under the
// other the same widths, so that their sliders line up.
void AlignColumns(std::initializer_list<wxFlexGridSizer*> grids) {
  // Items are counted across the rows, so 0 and 3 are the label and the unit of the first row.
  // Later rows are not measured, which is enough for the grids of one row that the aircraft page
  // passes.
  for (size_t column : {size_t{0}, size_t{3}}) {
    int width = 0;
    for (wxFlexGridSizer* g : grids) width = std::max(width, g->GetItem(column)->GetWindow()->GetBestSize().x);
    // Labels 80 and 95 wide both get a minimum of 95, and the -1 leaves their height free. With
    // the outer columns equal, the growing slider column starts and ends at the same place in each
    // grid.
    for (wxFlexGridSizer* g : grids) g->GetItem(column)->GetWindow()->SetMinSize(wxSize(width, -1));
  }
}

// Bold and Scaled return new fonts, so the frame's own font stays as it is.
wxStaticText* PageTitle(wxWindow* page, const wxString& text, const wxFont& frameFont) {
  auto* title = new wxStaticText(page, wxID_ANY, text);
  title->SetFont(frameFont.Bold().Scaled(1.2f));
  return title;
}

// Default, a stretching space, Apply and Cancel.
wxBoxSizer* PageButtons(wxWindow* page, const wxString& defaultTip, const wxString& applyTip,
                        const wxString& cancelTip, wxButton** defaults, wxButton** apply, wxButton** cancel) {
  // The buttons come back without handlers, which the page binds itself. The caller has to add the
  // row with wxEXPAND, or the stretching space has no width to push Apply and Cancel to the right
  // edge.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  *defaults = new wxButton(page, wxID_ANY, "&Default");
  (*defaults)->SetToolTip(defaultTip);
  row->Add(*defaults);
  row->AddStretchSpacer(1);
  *apply = new wxButton(page, wxID_APPLY, "&Apply");
  (*apply)->SetToolTip(applyTip);
  row->Add(*apply, 0, wxRIGHT, page->FromDIP(8));
  *cancel = new wxButton(page, wxID_CANCEL, "Cancel");
  (*cancel)->SetToolTip(cancelTip);
  row->Add(*cancel);
  return row;
}

}  // namespace

// The controls on this page are a draft. Default changes only the controls, Apply copies them to
// dots and writes them to the settings, and Cancel goes back without doing either.
wxWindow* LauncherFrame::CreateGraphicsPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  wxStaticText* title = PageTitle(page, "Graphics", GetFont());
  wxWindow* hint = HintText(page, "Settings of the enhanced view. They take effect the next time the game starts.");

  auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Ground proximity dots");
  wxWindow* staticBox = box->GetStaticBox();
  box->Add(HintText(staticBox,
                    "Near the ground the game draws a grid of dots on it, so that height and speed\n"
                    "can be judged over the sea."),
           0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  smoothDotsBox = new wxCheckBox(staticBox, wxID_ANY, "&Smooth ground dots (drawn at the display's frame rate)");
  smoothDotsBox->SetToolTip(
      "On: the enhanced view draws the dots itself at every displayed frame, moving with the view, with the "
      "settings below. Off: the original's one-pixel dots, moved only at the game's own frame rate, out to about 4 "
      "cells and below 4000.");
  box->Add(smoothDotsBox, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  // Rows 2 apart (not 4): twelve rows of 4 would make the page too tall for
  // a 1366 x 768 screen.
  auto* grid = new wxFlexGridSizer(4, FromDIP(2), FromDIP(8));
  // The slider column takes the extra width when the window grows.
  grid->AddGrowableCol(1);
  for (const GroundDotRow& row : GroundDotRows) {
    wxSlider* slider = nullptr;
    wxSpinCtrl* spin = nullptr;
    SliderRow(staticBox, grid, row.label, row.unit, row.help, row.min, row.max, row.pageStep, &slider, &spin);
    // Position i in dotSliders and dotSpins belongs to row i of GroundDotRows. The lists are only
    // added to, so building the page a second time would break that match.
    dotSliders.push_back(slider);
    dotSpins.push_back(spin);
  }
  box->Add(grid, 0, wxEXPAND | wxALL, FromDIP(8));
  // A check box set from code sends no wxEVT_CHECKBOX, so this covers only clicks by the user;
  // code that sets the box has to update the rows itself.
  smoothDotsBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableGroundDotRows(); });

  wxButton *defaults, *apply, *cancel;
  wxBoxSizer* buttons = PageButtons(page, "Put every setting back to its default.", "Keep these settings and go back.",
                                    "Go back without changing the settings.", &defaults, &apply, &cancel);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  sizer->AddSpacer(FromDIP(4));
  sizer->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(12));  // in line with the title
  sizer->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
  page->SetSizer(sizer);

  // A fresh GroundDotSettings holds the defaults from the game's option table. Nothing is stored
  // until Apply.
  defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetGroundDotControls(GroundDotSettings()); });
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // dots is what Play hands to the game, so the new values count for the next start even if
    // writing them to the settings file fails.
    dots = GetGroundDotSettings();
    WriteInt("Graphics", "SmoothGroundDots", dots.smooth ? 1 : 0);
    // Uses the same keys and fields as LoadGroundDots, so a row added to the table is also saved
    // without a change here.
    for (const GroundDotRow& row : GroundDotRows) WriteInt("Graphics", row.key, dots.*row.field);
    ShowMainPage();
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowMainPage(); });
  return page;
}

// Works like the graphics page, with sizes in place of dots and one member for each slider and
// spin control. The two rows stand in separate grids because a hint lies between them.
wxWindow* LauncherFrame::CreateAircraftPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  const int outer = FromDIP(12), inner = FromDIP(8), small = FromDIP(4);
  wxStaticText* title = PageTitle(page, "Aircraft size", GetFont());
  wxWindow* hint = HintText(page, "These settings take effect the next time the game starts.");

  auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Aircraft");
  wxWindow* staticBox = box->GetStaticBox();
  box->Add(HintText(staticBox, "The aircraft models are 2.4 times larger than real life by default."), 0,
           wxLEFT | wxRIGHT | wxTOP, inner);
  auto* aircraftGrid = new wxFlexGridSizer(4, small, inner);
  aircraftGrid->AddGrowableCol(1);
  // The 42 follows from the hint above: models 2.4 times too large are at real size at 1 / 2.4 =
  // 0.417 of their size in the game.
  SliderRow(staticBox, aircraftGrid, "A&ircraft size:", "% (42 = real-life size)",
            "Every aircraft and its shadow are drawn at this percent of their size in the game. 100 = as in the "
            "original.",
            kAircraftSizeMin, kAircraftSizeMax, 10, &aircraftSlider, &aircraftSpin);
  box->Add(aircraftGrid, 0, wxEXPAND | wxALL, inner);
  box->Add(HintText(staticBox,
                    "How easy the aircraft are to hit with guns and rockets. Lower = harder to hit.\n"
                    "Smaller aircraft with the same hit box are just as easy to hit as before."),
           0, wxLEFT | wxRIGHT, inner);
  auto* hitBoxGrid = new wxFlexGridSizer(4, small, inner);
  hitBoxGrid->AddGrowableCol(1);
  // The page step of 10 gives arrow steps of 1, so each whole percent from 10 to 400 can be
  // reached.
  SliderRow(staticBox, hitBoxGrid, "&Hit box size:", "% (100 = as in the original)",
            "The size of the area around each aircraft that a bullet or rocket must pass through to hit it. 100 = "
            "as in the original.",
            kHitBoxSizeMin, kHitBoxSizeMax, 10, &hitBoxSlider, &hitBoxSpin);
  box->Add(hitBoxGrid, 0, wxEXPAND | wxALL, inner);
  // Must come after both SliderRow calls, since it looks up the label and unit that they put in
  // the grids.
  AlignColumns({aircraftGrid, hitBoxGrid});

  wxButton *defaults, *apply, *cancel;
  wxBoxSizer* buttons =
      PageButtons(page, "Put every setting back to its default (as in the original).",
                  "Keep these settings and go back.", "Go back without changing the settings.", &defaults, &apply,
                  &cancel);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, outer);
  sizer->AddSpacer(small);
  sizer->Add(hint, 0, wxLEFT | wxRIGHT, outer);  // in line with the title
  sizer->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, outer);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, outer);
  page->SetSizer(sizer);

  // A fresh AircraftSizes is 100 and 100. As on the graphics page, only the controls change.
  defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAircraftControls(AircraftSizes()); });
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Updates the copy that Play passes on before the values are written. LoadAircraftSizes reads
    // the same two keys and clamps them again.
    sizes = GetAircraftSizes();
    WriteInt("Aircraft", "AircraftSize", sizes.aircraftSize);
    WriteInt("Aircraft", "HitBoxSize", sizes.hitBoxSize);
    ShowMainPage();
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowMainPage(); });
  return page;
}
