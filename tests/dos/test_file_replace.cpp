// The safe replace of a file: the names it and the missions self-test put
// beside a file, and where the temporary is made: in the file's own
// folder, whether the writer names the file by its whole path or the file
// layer puts it under the data prefix, with nothing left anywhere when the
// disk fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "campaign/missions_test.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/volume.h"
#include "kit/kit_dos.h"
#include "kit/kit_enh.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_volume.h"

namespace test_dos_file_replace {

namespace {

namespace fs = std::filesystem;

// ---- Names beside a file ----------------------------------------------------------

// The missions self-test's keep name of the player's script, made as the
// self-test makes it.
void keep_name(uint16_t name, uint16_t out) { file_side_name(name, out, MISSIONS_KEEP_CHAR, MISSIONS_KEEP_CHAR_ALT); }

// A name beside a file never equals it: its last character becomes the
// mark, or the other character when it is the mark; an empty name stays
// empty. Nothing outside the name's room is written, and the name itself
// stays as it was.
TEST(FileSideNames, TheLastCharacterBecomesTheMarkOrTheOther) {
  kit::DosGame g;
  struct Case {
    void (*namer)(uint16_t name, uint16_t out);
    const char* name;
    const char* side;
  };
  const Case cases[] = {
      {file_replace_temp_name, "SCRIPT.DAT", "SCRIPT.DA$"},
      {file_replace_temp_name, "SCRIPT.DA$", "SCRIPT.DA#"},
      {file_replace_temp_name, "SCRIPT.DA#", "SCRIPT.DA$"},
      {file_replace_temp_name, "SCRIPT.DA~", "SCRIPT.DA$"},
      {file_replace_temp_name, "A", "$"},
      {file_replace_temp_name, "$", "#"},
      {file_replace_temp_name, "", ""},
      {file_replace_temp_name, "DAT\\ROSTER.DAT", "DAT\\ROSTER.DA$"},
      {file_replace_temp_name, "C:\\KESTROM\\VRNH\\CTL.DA$", "C:\\KESTROM\\VRNH\\CTL.DA#"},
      {keep_name, "SCRIPT.DAT", "SCRIPT.DA~"},
      {keep_name, "SCRIPT.DA~", "SCRIPT.DA!"},
      {keep_name, "SCRIPT.DA$", "SCRIPT.DA~"},
      {keep_name, "S", "~"},
      {keep_name, "~", "!"},
      {keep_name, "", ""},
      {keep_name, "SUB\\SCRIPT.DA~", "SUB\\SCRIPT.DA!"},
  };
  const std::string guard = "\xA5";
  for (const Case& c : cases) {
    const std::string name = c.name;
    SCOPED_TRACE((c.namer == keep_name ? "keep name of \"" : "temporary of \"") + name + "\"");
    const uint16_t in = g.str(name);
    // Room for the name and its terminator between two guard bytes.
    const uint16_t room = g.buf(name.size() + 3, static_cast<uint8_t>(guard[0]));
    c.namer(in, static_cast<uint16_t>(room + 1));
    EXPECT_EQ(g.bytes_at(room, name.size() + 3), guard + c.side + std::string(1, '\0') + guard);
    EXPECT_EQ(dos_path_copy(in), name);
  }
}

// ---- Where the temporary is made --------------------------------------------------

// How the writer opens its file: by its whole path through the run-time
// library (the intro's control file, the shell's files), or by its name
// through the file layer, which puts it under the data prefix when that
// folder is there.
enum class Way { at_path, layer };

struct Place {
  const char* what;
  Way way;
  const char* prefix;  // the data prefix
  const char* name;    // the name the writer gives
  const char* file;    // where the file lies, relative to the game folder
  const char* temp;    // where its temporary lies while it is written
};

// The folders of every case's game folder; NONE is not there.
const char* const FOLDERS[] = {"SUB", "DATA", "DAT"};

const Place PLACES[] = {
    {"a whole path into a subfolder", Way::at_path, "DATA\\", "SUB\\CTL.DAT", "SUB/CTL.DAT", "SUB/CTL.DA$"},
    // As the intro builds its control file's path from its prefix.
    {"the install folder's path into a subfolder", Way::at_path, "DATA\\",
     "C:\\KESTROM\\VRNH\\SUB\\CTL.DAT", "SUB/CTL.DAT", "SUB/CTL.DA$"},
    {"a whole path to a name ending in '$'", Way::at_path, "DATA\\", "SUB\\CTL.DA$", "SUB/CTL.DA$", "SUB/CTL.DA#"},
    {"the layer under the prefix's folder", Way::layer, "DATA\\", "ROSTER.DAT", "DATA/ROSTER.DAT",
     "DATA/ROSTER.DA$"},
    {"the layer under the prefix's folder, a name ending in '$'", Way::layer, "DATA\\", "ROSTER.DA$",
     "DATA/ROSTER.DA$", "DATA/ROSTER.DA#"},
    {"the layer, a name with its folder", Way::layer, "C:\\KESTROM\\VRNH\\", "DAT\\ROSTER.DAT", "DAT/ROSTER.DAT",
     "DAT/ROSTER.DA$"},
    {"the layer, the prefix's folder not there", Way::layer, "NONE\\", "ROSTER.DAT", "ROSTER.DAT", "ROSTER.DA$"},
};

const std::string OLD = std::string("old file\0\xFF", 10);

// 1000 bytes: more than the stream's buffer, so that a full disk is met
// both at a write and at the close.
std::string new_bytes() {
  std::string b(1000, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 13 + 5);
  return b;
}

std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> n;
  for (const auto& [name, bytes] : files) n.insert(name);
  return n;
}

// The game folder of a case: the folders, the old file, the prefix, and
// the file layer started as the flight program starts it.
struct Writer {
  kit::VolGame g;
  uint16_t name, mode, data;
  uint16_t bytes;
  explicit Writer(const Place& p) : g({.data_prefix = p.prefix}) {
    for (const char* f : FOLDERS) fs::create_directory(g.dir().path() / f);
    g.file(p.file, OLD);
    vol_init(0, 0, 0);
    name = g.str(p.name);
    mode = g.str("wb");
    const std::string b = new_bytes();
    data = g.prog().plant(b.data(), b.size());
    bytes = static_cast<uint16_t>(b.size());
  }
  bool open(const Place& p, file_replace_out* out) const {
    return p.way == Way::at_path ? file_replace_open_at(name, mode, out) : file_replace_open(name, mode, out);
  }
  // One whole write: the layer's through file_replace_write (its report
  // taken), the other in pieces as its writers do.
  file_replace_result write(const Place& p, std::string* said) const {
    if (p.way == Way::layer) {
      kit::StderrCapture err;
      const file_replace_result r = file_replace_write(name, mode, {{data, bytes}});
      *said = err.text();
      return r;
    }
    file_replace_out out;
    if (!file_replace_open_at(name, mode, &out)) return file_replace_result::not_opened;
    file_replace_put(&out, data, bytes);
    const char* what = nullptr;
    const file_replace_result r = file_replace_commit(&out, &what);
    *said = what != nullptr ? what : "";
    return r;
  }
  std::map<std::string, std::string> files() const { return kit::folder_tree_files(g.dir().path()); }
};

// The temporary lies beside the file while it is written and nowhere else
// (not in the game folder's top, not in the process's current folder);
// the commit puts it in the file's place. A write given up part-way
// (file_replace_drop, as a writer that stops does) removes it wherever it
// was made, under the data prefix's folder too: the folder as it was.
TEST(FileReplacePlace, TheTemporaryIsMadeBesideTheFile) {
  for (const bool drop : {false, true}) {
    for (const Place& p : PLACES) {
      SCOPED_TRACE(std::string(p.what) + (drop ? ", dropped" : ", committed"));
      Writer w(p);
      const kit::TempCwd cwd;
      const auto before = w.files();
      file_replace_out out;
      ASSERT_TRUE(w.open(p, &out));
      ASSERT_TRUE(file_replace_put(&out, w.data, w.bytes));
      std::set<std::string> want = names_of(before);
      want.insert(p.temp);
      EXPECT_EQ(names_of(w.files()), want);
      EXPECT_TRUE(fs::is_empty(cwd.dir().path()));
      auto after = before;
      if (drop) {
        file_replace_drop(&out);
        EXPECT_EQ(out.h, 0);
      } else {
        const char* what = nullptr;
        EXPECT_EQ(file_replace_commit(&out, &what), file_replace_result::done) << (what != nullptr ? what : "");
        after[p.file] = new_bytes();
      }
      EXPECT_EQ(w.files(), after);
      EXPECT_TRUE(fs::is_empty(cwd.dir().path()));
    }
  }
}

// Under a full disk (at once, part-way, one byte short), a failed flush
// and a refused rename the old file is kept byte for byte and nothing is
// left anywhere; the layer's write says which file was not saved.
TEST(FileReplacePlace, AFailedWriteLeavesTheFolderAsItWas) {
  for (const Place& p : PLACES) {
    Writer w(p);
    const kit::TempCwd cwd;
    const auto before = w.files();
    for (const kit::DiskFault& fault : kit::disk_faults(w.bytes)) {
      SCOPED_TRACE(std::string(p.what) + ", " + fault.what());
      std::string said;
      file_replace_result r{};
      {
        const kit::DiskFaultOn on(fault);
        r = w.write(p, &said);
      }
      EXPECT_EQ(r, file_replace_result::failed);
      if (p.way == Way::layer) {
        EXPECT_EQ(said.rfind(std::string(p.name) + " could not be saved (", 0), 0u) << said;
      }
      EXPECT_EQ(w.files(), before);
      EXPECT_TRUE(fs::is_empty(cwd.dir().path()));
    }
  }
}

}  // namespace

}  // namespace test_dos_file_replace
