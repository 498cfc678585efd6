// The key-bindings page: one button per key action, grouped, and the keys
// that keep their job.
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "launcher/key_dialog.h"
#include "launcher/key_table.h"
#include "launcher/launcher_frame.h"
#include "launcher/launcher_widgets.h"
#include "launcher/settings_store.h"

// Builds the key-bindings page and edits a working copy of the key list. Buttons are made in
// action order, so keyButtons[i], pendingKeys[i] and ActionTable[i] belong to the same action. A
// click runs ChangeKey, which asks for a key, settles conflicts through ApplyKeyChange and
// refreshes the captions. Apply copies pendingKeys to keys and saves them; Cancel only leaves,
// since ShowPage refills pendingKeys from keys on the next visit.
wxWindow* LauncherFrame::CreateKeysPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  auto* title = new wxStaticText(page, wxID_ANY, "Key bindings");
  title->SetFont(GetFont().Bold().Scaled(1.2f));
  wxWindow* hint = HintText(
      page,
      "Click a key to change it. Keys are the keyboard's places, whatever its layout. A connected gamepad acts as "
      "the joystick.");

  wxStaticBoxSizer* groups[3];
  wxFlexGridSizer* grids[3];
  for (int g = 0; g < 3; ++g) {
    groups[g] = new wxStaticBoxSizer(wxVERTICAL, page, keys::GroupNames[g]);
    grids[g] = new wxFlexGridSizer(2, FromDIP(2), FromDIP(8));  // rows 2 apart, as on the graphics page
    grids[g]->AddGrowableCol(1);
    groups[g]->Add(grids[g], 0, wxEXPAND | wxALL, FromDIP(8));
  }
  for (int i = 0; i < keys::kActionCount; ++i) {
    const keys::ActionRow& row = keys::ActionTable[static_cast<size_t>(i)];
    // Label and button are children of the static box, the parent wxWidgets wants for controls
    // laid out by a wxStaticBoxSizer.
    wxWindow* box = groups[row.group]->GetStaticBox();
    grids[row.group]->Add(new wxStaticText(box, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
    // The caption stays empty until UpdateKeyButtons runs, which has to wait until the page is in
    // the book.
    auto* button = new wxButton(box, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(120), -1));
    grids[row.group]->Add(button, 0, wxEXPAND);
    // i is captured by value: the loop variable is gone by the time of a click.
    button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { ChangeKey(i); });
    keyButtons.push_back(button);
  }

  auto* fixed = new wxStaticBoxSizer(wxVERTICAL, page, "Keys that keep their job");
  auto* fixedGrid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(16));
  for (const keys::FixedKey& f : keys::FixedKeys) {
    fixedGrid->Add(new wxStaticText(fixed->GetStaticBox(), wxID_ANY, f.key));
    fixedGrid->Add(HintText(fixed->GetStaticBox(), f.job));
  }
  fixed->Add(fixedGrid, 0, wxALL, FromDIP(8));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* defaults = new wxButton(page, wxID_ANY, "&Default");
  defaults->SetToolTip("Put every key back as the game has it.");
  buttons->Add(defaults);
  buttons->AddStretchSpacer(1);
  auto* apply = new wxButton(page, wxID_APPLY, "&Apply");
  apply->SetToolTip("Keep these keys and go back.");
  buttons->Add(apply, 0, wxRIGHT, FromDIP(8));
  auto* cancel = new wxButton(page, wxID_CANCEL, "Cancel");
  cancel->SetToolTip("Go back without changing the keys.");
  buttons->Add(cancel);

  // The buttons close the middle column, in the room its boxes leave below
  // them: a row of their own under the columns, or rows 4 apart, would make
  // the page too tall for a 1366 x 768 screen.
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(groups[0], 0, wxEXPAND);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->Add(groups[1], 0, wxEXPAND);
  middle->Add(fixed, 0, wxEXPAND | wxTOP, FromDIP(12));
  middle->AddStretchSpacer(1);
  middle->Add(buttons, 0, wxEXPAND | wxTOP, FromDIP(12));
  columns->Add(middle, 0, wxEXPAND | wxLEFT, FromDIP(12));
  columns->Add(groups[2], 0, wxEXPAND | wxLEFT, FromDIP(12));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  sizer->AddSpacer(FromDIP(4));
  sizer->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(12));  // in line with the title
  sizer->Add(columns, 1, wxEXPAND | wxALL, FromDIP(12));
  page->SetSizer(sizer);

  defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Only the working copy changes, so Cancel still undoes this.
    pendingKeys = keys::DefaultKeys();
    UpdateKeyButtons();
  });
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Before :: the name keys means the namespace; alone it means the frame's member.
    keys = pendingKeys;
    keys::SaveKeys(keys);
    ShowMainPage();
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowMainPage(); });
  return page;
}

void LauncherFrame::UpdateKeyButtons() {
  for (size_t i = 0; i < keyButtons.size(); ++i) {
    const keys::ActionRow& row = keys::ActionTable[i];
    const wxString text = keys::KeyText(pendingKeys[i]);
    wxString caption = text;
    // A single & in a button label marks the access key and isn't drawn; the tooltip below takes
    // the unescaped text.
    caption.Replace("&", "&&");
    keyButtons[i]->SetLabel(caption);
    keyButtons[i]->SetToolTip(wxString::Format("%s: %s. Click to change it.", row.label, text));
    // Starts from the page's plain font each time, so a button whose key is the default again
    // loses its bold.
    wxFont font = book->GetPage(kKeysPage)->GetFont();
    if (pendingKeys[i] != row.defaultKey) font.MakeBold();
    keyButtons[i]->SetFont(font);
  }
  // New captions and bold text change the buttons' best sizes, so the page is laid out again.
  book->GetPage(kKeysPage)->Layout();
}

void LauncherFrame::ChangeKey(int index) {
  const keys::ActionRow& row = keys::ActionTable[static_cast<size_t>(index)];
  const int key = keys::AskKey(this, row.label);
  // A negative result changes nothing, and neither does the key the action already has.
  if (key < 0 || key == pendingKeys[static_cast<size_t>(index)]) return;
  // If action 2 is given the key of action 5, ApplyKeyChange calls askMove(5): Yes sets
  // pendingKeys[5] to 0 and lets action 2 take the key, No leaves action 2 as it was.
  auto askMove = [&](int other) {
    const char* otherLabel = keys::ActionTable[static_cast<size_t>(other)].label;
    const wxString question =
        wxString::Format("%s is already the key for %s.\n\nUse it for %s instead? %s will have no key.",
                         keys::KeyText(key), otherLabel, row.label, otherLabel);
    // wxMessageBox answers with wxYES, not with the wxID_YES of a dialog's ShowModal.
    return AskUser(question, "Key bindings", wxYES_NO | wxICON_QUESTION) == wxYES;
  };
  keys::ApplyKeyChange(pendingKeys, index, key, askMove);
  // Also after a No: a Yes earlier in the same change may have cleared a key.
  UpdateKeyButtons();
}
