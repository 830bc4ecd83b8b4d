/*
 * Runs ScanConfigFolder against a folder tree held in memory and checks the connection table and
 * the messages that come out. A test adjusts the settings, adds folders to a ScanFixture, calls
 * Scan, and then reads the table, the messages and the folders asked for. Table, settings and
 * folders last as long as the fixture, while messages and the list of folders start afresh with
 * each Scan, so a second Scan shows what a later pass does with records left by the first. The
 * tests at the end call MatchConfigExtension, ReplaceExtension and FindUnknownConnectName
 * directly.
 */
#include "config_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace corvix {
namespace {

constexpr const char* kConfigDir = "C:\\cfg";

DirEntry File(std::string name) { return {std::move(name), false}; }
DirEntry Folder(std::string name) { return {std::move(name), true}; }

// One call of the message sink. The defaulted comparison covers id and arguments, so comparing
// whole vectors also checks the number and order of messages.
struct Message {
  std::uint16_t id;
  MessageArgs args;
  bool operator==(const Message&) const = default;
};

// GoogleTest finds this through the namespace of Message when a check fails. Only the id is
// printed, so messages that differ in their arguments alone look the same in the output.
void PrintTo(const Message& message, std::ostream* out) { *out << "message " << message.id; }

// An in-memory folder tree; folders it does not hold cannot be listed.
class ScanFixture {
 public:
  ScanFixture() {
    settings.config_dir = kConfigDir;
    settings.ext_string = "conf";
    settings.log_dir = "C:\\log";
  }

  // The path must be spelled as the scan joins it, parent, backslash, name, because the map lookup
  // is exact. Adding a path again replaces its earlier listing.
  void AddFolder(const std::string& path, std::vector<DirEntry> entries) {
    // The two dot entries stand in front of each listing, as Windows gives them, so a scan that
    // followed them would show up in the list of folders asked for.
    entries.insert(entries.begin(), {Folder("."), Folder("..")});
    folders[path] = std::move(entries);
  }

  void Scan() {
    messages.clear();
    listed.clear();
    const DirectoryLister list = [this](const std::string& folder) -> std::optional<std::vector<DirEntry>> {
      // Noted before the lookup, so folders that cannot be listed are recorded too.
      listed.push_back(folder);
      const auto found = folders.find(folder);
      // Differs from an empty listing: a test makes a folder unlistable simply by not adding it.
      if (found == folders.end()) return std::nullopt;
      return found->second;
    };
    const MessageSink sink = [this](std::uint16_t id, const MessageArgs& args) { messages.push_back({id, args}); };
    ScanConfigFolder(*table, settings, list, sink);
  }

  // Stops at count, because records behind it may still hold values from an earlier pass.
  std::vector<std::string> Column(std::string ConnectionRecord::*field) const {
    std::vector<std::string> values;
    for (int i = 0; i < table->count; ++i) values.push_back(table->records[i].*field);
    return values;
  }

  Settings settings;
  std::unique_ptr<ConnectionTable> table = std::make_unique<ConnectionTable>();
  std::map<std::string, std::vector<DirEntry>> folders;
  std::vector<std::string> listed;
  std::vector<Message> messages;
};

using Names = std::vector<std::string>;

// Names run from f0 to f(count-1), so a file's number is also its index when the files fill an
// empty table in listing order.
std::vector<DirEntry> NumberedFiles(int count, const std::string& extension) {
  std::vector<DirEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back(File("f" + std::to_string(i) + "." + extension));
  return entries;
}

// The argument is the limit of 50, not the number of files found: 51 files still report 50.
Message TooMany() { return {1201, {std::int64_t{50}}}; }

TEST(ScanConfigFolder, TakesMatchingFilesInListingOrder) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, {File("b.ovpn"), File("notes.txt"), File("a.conf")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"b.ovpn", "a.conf"}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_name), (Names{"b", "a"}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_dir), (Names{kConfigDir, kConfigDir}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::log_path), (Names{"C:\\log\\b.log", "C:\\log\\a.log"}));
  EXPECT_TRUE(scan.messages.empty());
}

// Three files named x each get a record, so files in one folder are not refused for sharing a name
// without its extension.
TEST(ScanConfigFolder, AcceptsTheConfiguredExtensionBesideTheBuiltInOnes) {
  ScanFixture scan;
  scan.settings.ext_string = "cfg";
  scan.AddFolder(kConfigDir, {File("x.CFG"), File("x.conf"), File("x.ovpn"), File("x.txt")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"x.CFG", "x.conf", "x.ovpn"}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_name), (Names{"x", "x", "x"}));
}

// OVPN differs from a built-in extension only in case. Were both tried, a.ovpn would be entered
// twice, as happens with an empty extension.
TEST(ScanConfigFolder, ConfiguredBuiltInExtensionIsNotTriedTwice) {
  ScanFixture scan;
  scan.settings.ext_string = "OVPN";
  scan.AddFolder(kConfigDir, {File("a.ovpn"), File("b.conf")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"a.ovpn", "b.conf"}));
}

// An empty extension matches a.conf first and leaves its name whole, then the built-in conf
// matches again and gives the name "a". In the sub-folder the second entry of b.ovpn is refused as
// a duplicate instead, with message 1251.
TEST(ScanConfigFolder, EmptyExtensionTakesEveryFileAndBuiltInOnesTwice) {
  ScanFixture scan;
  scan.settings.ext_string = "";
  scan.AddFolder(kConfigDir, {File("a.conf"), File("readme"), Folder("sub")});
  scan.AddFolder("C:\\cfg\\sub", {File("b.ovpn")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"a.conf", "a.conf", "readme", "b.ovpn"}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_name), (Names{"a.conf", "a", "readme", "b.ovpn"}));
  EXPECT_EQ(scan.messages, (std::vector<Message>{{1251, {std::string("b.ovpn")}}}));
}

TEST(ScanConfigFolder, GoesOneSubFolderLevelDeepAndRefusesDuplicateNames) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, {File("a.conf"), Folder("work"), Folder("home")});
  scan.AddFolder("C:\\cfg\\work", {File("A.CONF"), File("w.ovpn"), Folder("deeper")});
  scan.AddFolder("C:\\cfg\\work\\deeper", {File("c.conf")});
  scan.AddFolder("C:\\cfg\\home", {File("h.conf")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"a.conf", "w.ovpn", "h.conf"}));
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_dir), (Names{kConfigDir, "C:\\cfg\\work", "C:\\cfg\\home"}));
  EXPECT_EQ(scan.messages, (std::vector<Message>{{1251, {std::string("A.CONF")}}}));
  // The folder "deeper" is missing here: the scan does not even ask for its listing.
  EXPECT_EQ(scan.listed, (Names{kConfigDir, "C:\\cfg\\work", "C:\\cfg\\home"}));
}

TEST(ScanConfigFolder, SkipsSubFoldersThatCannotBeListed) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, {Folder("locked"), Folder("open")});
  scan.AddFolder("C:\\cfg\\open", {File("o.conf")});
  scan.Scan();
  EXPECT_EQ(scan.Column(&ConnectionRecord::config_file), (Names{"o.conf"}));
  EXPECT_TRUE(scan.messages.empty());
}

// At least one character must stand before the dot. The folder x.conf fits by name but gets no
// record, since only files do.
TEST(ScanConfigFolder, ADotAndExtensionAloneIsNoConfiguration) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, {File(".ovpn"), File(".conf"), Folder("x.conf")});
  scan.Scan();
  EXPECT_EQ(scan.table->count, 0);
}

TEST(ScanConfigFolder, StopsAtFiftyOncePerPass) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, NumberedFiles(51, "conf"));
  scan.Scan();
  EXPECT_EQ(scan.table->count, 50);
  EXPECT_EQ(scan.table->records[49].config_file, "f49.conf");
  EXPECT_EQ(scan.messages, (std::vector<Message>{TooMany()}));

  // Two messages show the order of work: the top folder's own files fill the table and report the
  // 51st, although "sub" is listed first, and then the sub-folder's pass meets a full table and
  // reports again.
  auto entries = NumberedFiles(51, "ovpn");
  entries.insert(entries.begin(), Folder("sub"));
  scan.AddFolder(kConfigDir, entries);
  scan.AddFolder("C:\\cfg\\sub", {File("s.conf")});
  scan.Scan();
  EXPECT_EQ(scan.table->count, 50);
  EXPECT_EQ(scan.messages, (std::vector<Message>{TooMany(), TooMany()}));
}

// The check for a full table comes before the extension is looked at, so even notes.txt, which
// would never be entered, raises the message. Exactly 50 files with nothing after them raise none.
TEST(ScanConfigFolder, FullTableComplainsAboutAnyFurtherEntry) {
  ScanFixture scan;
  scan.AddFolder(kConfigDir, NumberedFiles(50, "conf"));
  scan.Scan();
  EXPECT_TRUE(scan.messages.empty());

  auto entries = NumberedFiles(50, "conf");
  entries.push_back(File("notes.txt"));
  scan.AddFolder(kConfigDir, entries);
  scan.Scan();
  EXPECT_EQ(scan.table->count, 50);
  EXPECT_EQ(scan.messages, (std::vector<Message>{TooMany()}));
}

// The 49 text files fill records 0 to 48 and last.conf takes record 49 through the empty
// extension. Its second match, through conf, must then find the table full rather than write to a
// record 50.
TEST(ScanConfigFolder, AFileEnteringTwiceNeverOverrunsTheTable) {
  ScanFixture scan;
  scan.settings.ext_string = "";
  auto entries = NumberedFiles(49, "txt");
  entries.push_back(File("last.conf"));
  scan.AddFolder(kConfigDir, entries);
  scan.Scan();
  EXPECT_EQ(scan.table->count, 50);
  EXPECT_EQ(scan.table->records[49].config_name, "last.conf");
  EXPECT_EQ(scan.messages, (std::vector<Message>{TooMany()}));
}

// The 51st folder, d50, is dropped silently. Had it been opened, its file would have met a full
// table and raised message 1201.
TEST(ScanConfigFolder, RecordsAtMostFiftySubFolders) {
  ScanFixture scan;
  std::vector<DirEntry> top;
  for (int i = 0; i < 51; ++i) {
    const std::string name = "d" + std::to_string(i);
    top.push_back(Folder(name));
    scan.AddFolder(std::string(kConfigDir) + "\\" + name, {File(name + ".conf")});
  }
  scan.AddFolder(kConfigDir, top);
  scan.Scan();
  EXPECT_EQ(scan.table->count, 50);
  EXPECT_EQ(scan.table->records[49].config_file, "d49.conf");
  EXPECT_TRUE(scan.messages.empty());
}

TEST(ScanConfigFolder, MarksConnectNamesIgnoringCaseAndClearsOldMarks) {
  ScanFixture scan;
  scan.settings.connect_list = {"B.OVPN"};
  scan.AddFolder(kConfigDir, {File("a.conf"), File("b.ovpn")});
  scan.Scan();
  EXPECT_EQ(scan.table->records[0].auto_connect, 0);
  EXPECT_EQ(scan.table->records[1].auto_connect, 1);

  // Record 1 held the marked b.ovpn and now receives a.conf, so the mark must be cleared or a.conf
  // would inherit it.
  scan.AddFolder(kConfigDir, {File("c.conf"), File("a.conf")});
  scan.Scan();
  EXPECT_EQ(scan.table->records[0].auto_connect, 0);
  EXPECT_EQ(scan.table->records[1].auto_connect, 0);
}

// The empty name ends the list, so a.conf behind it is not compared.
TEST(ScanConfigFolder, ConnectNamesEndAtTheFirstEmptyOne) {
  ScanFixture scan;
  scan.settings.connect_list = {"", "a.conf"};
  scan.AddFolder(kConfigDir, {File("a.conf")});
  scan.Scan();
  EXPECT_EQ(scan.table->records[0].auto_connect, 0);
}

TEST(ScanConfigFolder, UnlistableFolderLeavesAnEmptyTable) {
  ScanFixture scan;
  // Stands for records left by an earlier pass; no folder is added, so even the configuration
  // folder cannot be listed.
  scan.table->count = 3;
  scan.Scan();
  EXPECT_EQ(scan.table->count, 0);
  EXPECT_TRUE(scan.messages.empty());
}

// With ".log" added, the 257 characters become 261, too long for a log name. Message 1202 reports
// it, but the record stays and can still be marked for connecting. The stale path must be emptied,
// or the connection would keep another one's log.
TEST(ScanConfigFolder, KeepsAnEntryWhoseLogNameCannotBeBuilt) {
  ScanFixture scan;
  scan.settings.ext_string = "";
  const std::string longName(257, 'n');
  scan.settings.connect_list = {longName};
  scan.table->records[0].log_path = "C:\\log\\stale.log";
  scan.AddFolder(kConfigDir, {File(longName)});
  scan.Scan();
  EXPECT_EQ(scan.table->count, 1);
  EXPECT_EQ(scan.table->records[0].config_file, longName);
  EXPECT_EQ(scan.table->records[0].log_path, "");
  EXPECT_EQ(scan.table->records[0].auto_connect, 1);
  EXPECT_EQ(scan.messages, (std::vector<Message>{{1202, {longName}}}));
}

// 250 characters, a backslash and "office.log" make 261, so the last two are cut and the path ends
// in "office.l". The cut also changes the extension.
TEST(ScanConfigFolder, CutsLogPathsTo259Characters) {
  ScanFixture scan;
  scan.settings.log_dir = std::string(250, 'L');
  scan.AddFolder(kConfigDir, {File("office.conf")});
  scan.Scan();
  EXPECT_EQ(scan.table->records[0].log_path, (std::string(250, 'L') + "\\office.log").substr(0, 259));
}

struct MatchCase {
  DirEntry entry;
  const char* extension;
  ExtensionMatch expected;
};

// The extension must follow a dot at the very end of the name, with something before it, and case
// is ignored. An empty extension takes any file name. Being a folder decides before the name does,
// so dir.conf is a Directory and not a Match.
TEST(MatchConfigExtension, ClassifiesEntries) {
  const MatchCase cases[] = {
      {File("a.conf"), "conf", ExtensionMatch::Match},
      {File("CLIENT.OVPN"), "ovpn", ExtensionMatch::Match},
      {File("a.b.conf"), "conf", ExtensionMatch::Match},
      {File(".conf"), "conf", ExtensionMatch::NoMatch},
      {File("conf"), "conf", ExtensionMatch::NoMatch},
      {File("aconf"), "conf", ExtensionMatch::NoMatch},
      {File("a.conf.txt"), "conf", ExtensionMatch::NoMatch},
      {File("a.conff"), "conf", ExtensionMatch::NoMatch},
      {File("readme"), "", ExtensionMatch::Match},
      {Folder("dir.conf"), "conf", ExtensionMatch::Directory},
      {Folder(".."), "", ExtensionMatch::Directory},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchConfigExtension(c.entry, c.extension), c.expected) << c.entry.name << " / " << c.extension;
  }
}

struct ReplaceCase {
  const char* source;
  std::size_t capacity;
  bool succeeds;
  const char* expected;
};

// The capacity counts a closing zero: "abcdef.log" has 10 characters and needs 11. The source must
// fit as well, so "abcde.conf" fails at 10 although "abcde.log" would fit. A dot in a folder name,
// as in cfg.d, does not start an extension.
TEST(ReplaceExtension, SwapsTheLastExtensionOfTheFileName) {
  const ReplaceCase cases[] = {
      {"office.conf", 260, true, "office.log"},
      {"my.office.ovpn", 260, true, "my.office.log"},
      {"office", 260, true, "office.log"},
      {"C:\\cfg.d\\office", 260, true, "C:\\cfg.d\\office.log"},
      {"office.", 260, true, "office.log"},
      {".ovpn", 260, true, ".log"},
      {"abcdef", 11, true, "abcdef.log"},  // exactly fills the buffer
      {"abcdef", 10, false, ""},           // the new name does not fit
      {"abcde.conf", 10, false, "keep"},   // the source alone does not fit
      {"a", 0, false, "keep"},
  };
  for (const ReplaceCase& c : cases) {
    // A known start value tells the two failures apart: a source that is too long leaves the
    // target untouched, a result that is too long empties it.
    std::string dest = "keep";
    EXPECT_EQ(ReplaceExtension(dest, c.capacity, c.source, "log"), c.succeeds) << c.source;
    EXPECT_EQ(dest, c.expected) << c.source;
  }
}

// The search does not stop at count: old.conf sits in record 7 of a table with count 1 and is
// still known. The result is the first unknown name, and an empty name ends the list, hiding
// home.conf behind it.
TEST(FindUnknownConnectName, ComparesWithEveryRecordIgnoringCase) {
  auto table = std::make_unique<ConnectionTable>();
  table->count = 1;
  table->records[0].config_file = "office.ovpn";
  table->records[7].config_file = "old.conf";
  Settings settings;

  settings.connect_list = {"OFFICE.OVPN", "old.conf"};
  EXPECT_EQ(FindUnknownConnectName(*table, settings), std::nullopt);

  settings.connect_list = {"office.ovpn", "home.conf", "other.conf"};
  EXPECT_EQ(FindUnknownConnectName(*table, settings), "home.conf");

  settings.connect_list = {"office.ovpn", "", "home.conf"};
  EXPECT_EQ(FindUnknownConnectName(*table, settings), std::nullopt);
}

}  // namespace
}  // namespace corvix
