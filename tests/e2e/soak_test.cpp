// Seeded random keys for both programs, headless, on data sets that push
// every screen to its edges: no crash, no hang, no sanitizer report, and the
// user's files change only through a save.
//
// SOAK_KEYS sets how many keys each program gets at least (default 3000),
// SOAK_SEED the first seed (default 1). A failing run leaves its script in
// /tmp/soak-<program>-<seed>.keys for a rerun with <PROGRAM>_KEYS=@file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RobustnessSupport.h"

namespace {

using robust::Cp932;

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::strtol(v, nullptr, 10) : fallback;
}

// One key of a script, drawn from every kind a user can type: printable
// characters, control codes, the named keys, two-byte characters (as UTF-8,
// which the script turns into their CP932 bytes) and raw bytes, among them
// lead bytes without their trail.
class KeyMaker {
  public:
    KeyMaker(uint32_t seed, bool launcher) : rng_(seed), launcher_(launcher) {}

    std::string next() {
        static const char* const named[] = {
            "{RET}",  "{TAB}",  "{BS}",   "{SPC}",    "{INS}",    "{DEL}",
            "{UP}",   "{DOWN}", "{LEFT}", "{RIGHT}",  "{ROLLUP}", "{ROLLDOWN}",
            "{HOME}", "{HELP}", "{COPY}", "{LBRACE}", "{RET}",    "{DOWN}",
        };
        static const char* const wide[] = {"漢", "字", "あ", "ア", "×", "■", "●", "ー",
                                           "－", "～", "―",  "＼", "ｱ", "ﾟ", "①", "髙"};
        const int kind = pick(100);
        if (kind < 30) return std::string(1, printable());
        if (kind < 45) return std::string(1, static_cast<char>('0' + pick(10)));
        if (kind < 75) {
            const std::string key = named[pick(std::size(named))];
            return launcher_ && key == "{SPC}" ? "{RET}" : key;
        }
        if (kind < 80) {
            std::string ctl = "{^A}";
            ctl[2] = static_cast<char>('A' + pick(26));
            return ctl;
        }
        if (kind < 88) return wide[pick(std::size(wide))];
        if (kind < 94) {
            static const char hex[] = "0123456789ABCDEF";
            int b = pick(256);
            // Raw bytes give mentak's go and quit keys no way around the rare branch.
            if (launcher_ && (b == 0x1B || b == 0x20 || b == 'g' || b == 'G')) b = 0x7F;
            return std::string("{x") + hex[b >> 4] + hex[b & 15] + "}";
        }
        // The keys that end a screen or the program, kept rare so that a run
        // gets far before it ends; mentak ends at once on each of them.
        if (launcher_) {
            if (kind < 99 || pick(10) != 0) return std::string(1, printable());
            static const char* const ends[] = {"{ESC}", "g", "G", "{SPC}"};
            return ends[pick(std::size(ends))];
        }
        return pick(4) == 0 ? "{ESC}" : std::string(1, printable());
    }

  private:
    int pick(std::size_t n) { return static_cast<int>(rng_() % n); }
    char printable() {
        for (;;) {
            const char c = static_cast<char>(0x20 + pick(95));
            if (c == '{') continue;
            // mentak's go keys come only from the rare branch.
            if (launcher_ && (c == ' ' || c == 'g' || c == 'G')) continue;
            return c;
        }
    }

    std::mt19937 rng_;
    bool launcher_;
};

constexpr int kMarkEvery = 50;

// The script of one run, with a snapshot every kMarkEvery keys, so that the
// keys a run took can be counted from the snapshots it left.
std::string MakeScript(uint32_t seed, bool launcher, int keys) {
    KeyMaker maker(seed, launcher);
    std::string script;
    for (int i = 1; i <= keys; ++i) {
        std::string key = maker.next();
        // A script that begins with "@" names a file to read the keys from.
        if (i == 1 && key == "@") key = "{x40}";
        script += key;
        if (i % kMarkEvery == 0) script += "{SNAP:k" + std::to_string(i / kMarkEvery) + "}";
        if (i % 40 == 0) script += "\n";
    }
    return script;
}

// The keys a run took: all of them when the script ran out, else as many as
// the last snapshot mark it passed.
int KeysTaken(const harness::RunResult& r, const std::string& snaps, int keys) {
    if (r.status == 3) return keys;
    int marks = 0;
    while (harness::fileExists(snaps + "/k" + std::to_string(marks + 1) + ".txt")) ++marks;
    return marks * kMarkEvery;
}

// How often the snapshots of the runs showed each screen: that the walk
// reached every one of them.
struct ScreenTally {
    std::vector<std::pair<const char*, const char*>> marks;  // name, text on that screen
    std::map<std::string, long> seen;
    void count(const std::string& snaps) {
        for (int k = 1; harness::fileExists(snaps + "/k" + std::to_string(k) + ".txt"); ++k) {
            const std::string text = harness::readFile(snaps + "/k" + std::to_string(k) + ".txt");
            for (const auto& [name, mark] : marks)
                if (text.find(mark) != std::string::npos) ++seen[name];
        }
    }
    void print(const char* program) const {
        std::printf("%s screens in the snapshots:", program);
        for (const auto& [name, mark] : marks) {
            const auto it = seen.find(name);
            std::printf(" %s %ld,", name, it == seen.end() ? 0L : it->second);
        }
        std::printf("\n");
    }
};

struct DataSet {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::vector<std::string> args;
};

std::string Huge79() { return std::string(79 - 6, 'W') + "漢字"; }

std::vector<DataSet> PloxenSets() {
    using robust::DataText;
    using robust::SettingsText;
    std::vector<std::pair<std::string, std::string>> hundred = robust::Line(100);
    std::string lines100 = "* 100 lines\r\n";
    for (int i = 0; i < 100; ++i) {
        lines100 += i % 10 == 9 ? "* a comment among the pairs\r\n"
                                : std::to_string(i) + "." + std::to_string(i) + "," +
                                      std::to_string(i * i) + "\r\n";
    }
    return {
        {"empty", {{"a.dat", ""}, {"a.cfg", SettingsText()}}, {"a.dat"}},
        {"pairs24", {{"a.dat", DataText(robust::Line(24))}, {"a.cfg", SettingsText()}}, {"a.dat"}},
        {"lines100",
         {{"a.dat", lines100}, {"a.cfg", SettingsText({{"d_format", "10.2"}})}},
         {"a.dat"}},
        {"zero_maxima",
         {{"a.dat", DataText(robust::Line(5))},
          {"a.cfg", SettingsText({{"gxmax", "0"},
                                  {"gymax", "0"},
                                  {"d_format", "0"},
                                  {"gdotsize", "0"},
                                  {"xdot", "0"},
                                  {"ydot", "0"}})}},
         {"a.dat"}},
        {"negative_sizes",
         {{"a.dat", DataText({{"-5", "-5"}, {"1", "1"}, {"-1e3", "2"}})},
          {"a.cfg", SettingsText({{"sx", "-100"},
                                  {"sy", "-50"},
                                  {"xdot", "-320"},
                                  {"ydot", "-320"},
                                  {"gdotsize", "-7"},
                                  {"gmark", "-1"},
                                  {"gdotcolor", "-3"},
                                  {"grfcolor", "-9"},
                                  {"gxmax", "-25"},
                                  {"gymax", "-25"},
                                  {"d_format", "-8.4"}})}},
         {"a.dat"}},
        {"huge_values",
         {{"a.dat", DataText({{"1e300", "-1e300"}, {"1e-300", "1e308"}, {"99999999", "0.00001"}})},
          {"a.cfg", SettingsText({{"sx", "32767"},
                                  {"sy", "32767"},
                                  {"xdot", "32767"},
                                  {"ydot", "-32768"},
                                  {"gdotsize", "32767"},
                                  {"gmark", "4"},
                                  {"gxmax", "1e308"},
                                  {"gymax", "1e-308"},
                                  {"d_format", "99.9"},
                                  {"gtitle", Huge79()},
                                  {"gxrem", Huge79()},
                                  {"gyrem", Huge79()}})}},
         {"a.dat"}},
        {"extreme_settings",
         {{"a.dat", DataText({{"1e308", "-1e308"}, {"4.9e-324", "1.7976931348623157e308"}})},
          {"a.cfg", SettingsText({{"sx", "-32768"},
                                  {"sy", "99999999999"},
                                  {"xdot", "1"},
                                  {"ydot", "65535"},
                                  {"gdotsize", "-32768"},
                                  {"gxmax", "-1e308"},
                                  {"gymax", "1e999"},
                                  {"d_format", "1e308"}})},
          {"b.dat", DataText(robust::Line(3))},
          {"b.cfg", SettingsText({{"d_format", "-1e308"}, {"gxmax", "4.9e-324"}})}},
         {"a.dat", "b.dat"}},
        {"three_files",
         {{"a.dat", DataText(robust::Line(3))},
          {"a.cfg", SettingsText()},
          {"b.dat", DataText(robust::Line(24))},
          {"b.cfg", SettingsText({{"gmark2", "3"}})},
          {"c.dat", DataText(hundred)},
          {"c.cfg", SettingsText({{"xdot", "100"}})}},
         {"a.dat", "b.dat", "c.dat"}},
        {"one_settings_file",
         {{"a.dat", DataText(robust::Line(3))},
          {"a.cfg", SettingsText()},
          {"b.dat", DataText(robust::Line(7))}},
         {"a.dat", "b.dat", "-1"}},
        {"new_file", {}, {"new.dat"}},
    };
}

const char* BackupExtensionOf(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0 ? ".org" : ".bak";
}

// Names a run may leave besides the files it was given: their backups, the
// files a start-up creates, and hard copies of the screen (PNG and SVG).
bool MayAppear(const DataSet& set, const std::string& name) {
    if (name.rfind("ploxen-", 0) == 0 && name.size() > 4 &&
        (name.compare(name.size() - 4, 4, ".png") == 0 ||
         name.compare(name.size() - 4, 4, ".svg") == 0)) {
        return true;
    }
    if (set.files.empty()) {
        return name == "new.dat" || name == "new.cfg" || name == "new.bak" || name == "new.org";
    }
    for (const auto& [file, bytes] : set.files) {
        if (name == file || name == robust::Sibling(file, BackupExtensionOf(file))) return true;
    }
    return false;
}

// One run's faults, or an empty text.
std::string CheckRun(const harness::RunResult& r, const std::string& folder, const DataSet& set) {
    if (r.timedOut) return "the run did not end (a hang)";
    if (r.status != 0 && r.status != 1 && r.status != 3) {
        return "exit status " + std::to_string(r.status) + "\n" + r.err.substr(0, 2000);
    }
    if (std::string report = robust::SanitizerReport(r.err); !report.empty()) return report;
    for (const auto& [file, bytes] : set.files) {
        const std::string e =
            robust::ChangedOnlyBySave(folder, {file, bytes, BackupExtensionOf(file)});
        if (!e.empty()) return e;
    }
    for (const std::string& name : robust::Listing(folder)) {
        if (!MayAppear(set, name)) return "the run left a file it should not: " + name;
    }
    return {};
}

// Every faulty run is kept and the soak goes on, so one run shows every
// fault the seeds reach.
struct Faults {
    std::vector<std::string> found;
    void add(const std::string& program, uint32_t seed, const char* set, const std::string& fault,
             const std::string& script) {
        const std::string keep = "/tmp/soak-" + program + "-" + std::to_string(seed) + ".keys";
        harness::writeFile(keep, script);
        found.push_back("data set " + std::string(set) + ", seed " + std::to_string(seed) +
                        " (keys in " + keep + "): " + fault.substr(0, 3000));
    }
};

TEST(Soak, PloxenRandomKeys) {
    const long target = EnvNumber("SOAK_KEYS", 3000);
    const uint32_t firstSeed = static_cast<uint32_t>(EnvNumber("SOAK_SEED", 1));
    const std::vector<DataSet> sets = PloxenSets();
    long taken = 0, runs = 0;
    Faults faults;
    ScreenTally tally{{{"main-menu", "メインメニュ"},
                       {"graph", "数式選択"},
                       {"data-list", "データ編集メニュー"},
                       {"settings-form", "設定データ編集メニュー"},
                       {"save-screens", "保存選択"},
                       {"file-change", "主データファイルと参照データファイルの変更"},
                       {"exit-question", "終了しますか"},
                       {"saved", "保存しました"}},
                      {}};
    for (uint32_t seed = firstSeed; taken < target && runs < target; ++seed, ++runs) {
        const DataSet& set = sets[seed % sets.size()];
        harness::TempDir files, snaps;
        for (const auto& [name, bytes] : set.files) harness::writeFile(files.file(name), bytes);
        const int keys = 1000;
        const std::string script = MakeScript(seed, false, keys);
        harness::RunOptions options;
        options.cwd = files.path();
        options.keys = script;
        options.snapDir = snaps.path();
        options.timeoutSeconds = 120;
        const harness::RunResult r = harness::run("ploxen", set.args, options);
        const std::string fault = CheckRun(r, files.path(), set);
        if (!fault.empty()) faults.add("ploxen", seed, set.name, fault, script);
        taken += KeysTaken(r, snaps.path(), keys);
        tally.count(snaps.path());
        if (std::getenv("SOAK_VERBOSE")) {
            std::printf("ploxen seed %u %s: status %d, %d keys %s\n", seed, set.name, r.status,
                        KeysTaken(r, snaps.path(), keys), r.err.substr(0, 200).c_str());
            harness::writeFile("/tmp/soak-ploxen-last.keys", script);
        }
    }
    std::printf("ploxen: %ld keys taken in %ld runs, %zu faulty\n", taken, runs,
                faults.found.size());
    tally.print("ploxen");
    EXPECT_GE(taken, target);
    EXPECT_TRUE(faults.found.empty()) << faults.found.size() << " faulty runs; the first:\n"
                                      << (faults.found.empty() ? "" : faults.found[0]);
    for (std::size_t i = 1; i < faults.found.size() && i < 5; ++i) {
        ADD_FAILURE() << faults.found[i];
    }
}

// mentak's folder: plain names, a folder, names that need quoting, a long
// name and two-byte names, and a settings file whose values fill their fields.
struct LauncherSet {
    const char* name;
    std::vector<std::string> files;
    std::string config;
};

std::vector<LauncherSet> MentakSets() {
    std::vector<std::string> many;
    for (int i = 0; i < 120; ++i) many.push_back("F" + std::to_string(i) + ".DAT");
    const std::string long80(80, 'V');
    return {
        {"empty_folder", {}, ""},
        {"examples",
         {"KIKAN.DAT", "REF.DAT", "KIKAN.cfg", "MT_CMT.TXT", "a b.dat", "x;rm -rf y.dat",
          "$(touch HACKED).dat", "-n.dat", Cp932("漢字.dat"), std::string(255, 'L')},
         "GTITLE=Title\r\nPRO_NAM=ploxen\r\nPARAM1=-a\r\nPARAM2=-j\r\n"},
        {"many_files", many,
         "GTITLE=" + long80 + "\r\nPRO_NAM=" + long80 + "\r\nPARAM1=" + long80 +
             "\r\nPARAM2=" + long80 + "\r\nCMT_FILE=" + long80 + "\r\n"},
    };
}

TEST(Soak, MentakRandomKeys) {
    const long target = EnvNumber("SOAK_KEYS", 3000);
    const uint32_t firstSeed = static_cast<uint32_t>(EnvNumber("SOAK_SEED", 1));
    const std::vector<LauncherSet> sets = MentakSets();
    long taken = 0, runs = 0;
    Faults faults;
    // mentak reads MENTAK.CFG beside itself: a copy of it in a folder of its own.
    harness::TempDir bin;
    const std::string program = bin.file("mentak");
    std::filesystem::copy_file(harness::builtProgram("mentak"), program);
    chmod(program.c_str(), 0755);
    for (uint32_t seed = firstSeed; taken < target && runs < target; ++seed, ++runs) {
        const LauncherSet& set = sets[seed % sets.size()];
        harness::TempDir data, snaps;
        // The editor records what it was given, outside the listed folder.
        const std::string record = bin.file("editor.rec");
        std::remove(record.c_str());
        harness::writeFile(
            bin.file("editor.sh"),
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + record + "\n");
        chmod(bin.file("editor.sh").c_str(), 0755);
        harness::writeFile(bin.file("MENTAK.CFG"),
                           set.config + "EDITOR=" + bin.file("editor.sh") + "\r\n");
        for (const std::string& name : set.files) harness::writeFile(data.file(name), "1,2\r\n");
        mkdir(data.file("sub").c_str(), 0755);
        harness::writeFile(data.file("MT_CMT.TXT"),
                           Cp932("* notes\r\n一行目の注記はここまで長くなります\r\n2\r\n"));

        const int keys = 1000;
        const std::string script = MakeScript(seed, true, keys);
        harness::RunOptions options;
        options.cwd = data.path();
        options.keys = script;
        options.snapDir = snaps.path();
        options.timeoutSeconds = 120;
        options.env = {{"COMSPEC", ""}};
        const harness::RunResult r = harness::runAt(program, "MENTAK", {}, options);

        std::string fault;
        if (r.timedOut)
            fault = "the run did not end (a hang)";
        else if (r.status != 0 && r.status != 1 && r.status != 3)
            fault = "exit status " + std::to_string(r.status) + "\n" + r.err.substr(0, 2000);
        else
            fault = robust::SanitizerReport(r.err);
        // Nothing in the folder changes but the batch file, which holds one line.
        for (const std::string& name : robust::Listing(data.path())) {
            if (!fault.empty()) break;
            if (name == "MT_.BAT") {
                const std::string batch = harness::readFile(data.file(name));
                if (batch.empty() || batch.back() != '\n' || batch.find('\n') != batch.size() - 1)
                    fault = "the batch file is not one line";
            } else if (name != "sub" && name != "MT_CMT.TXT" &&
                       std::find(set.files.begin(), set.files.end(), name) == set.files.end()) {
                fault = "the run left a file it should not: " + name;
            }
        }
        // The editor got one whole name of the folder each time it ran.
        std::string line;
        for (char c : harness::readFile(record)) {
            if (!fault.empty()) break;
            if (c != '\n') {
                line += c;
                continue;
            }
            const std::string base =
                line.substr(line.rfind('/') == std::string::npos ? 0 : line.rfind('/') + 1);
            if (!harness::fileExists(data.file(base)) && base != "sub")
                fault = "the editor got a name that is not in the folder: " + line;
            line.clear();
        }
        if (!fault.empty()) faults.add("mentak", seed, set.name, fault, script);
        taken += KeysTaken(r, snaps.path(), keys);
        if (std::getenv("SOAK_VERBOSE")) {
            std::printf("mentak seed %u %s: status %d, %d keys %s\n", seed, set.name, r.status,
                        KeysTaken(r, snaps.path(), keys), r.err.substr(0, 200).c_str());
            harness::writeFile("/tmp/soak-mentak-last.keys", script);
        }
    }
    std::printf("mentak: %ld keys taken in %ld runs, %zu faulty\n", taken, runs,
                faults.found.size());
    EXPECT_GE(taken, target);
    EXPECT_TRUE(faults.found.empty()) << faults.found.size() << " faulty runs; the first:\n"
                                      << (faults.found.empty() ? "" : faults.found[0]);
    for (std::size_t i = 1; i < faults.found.size() && i < 5; ++i) {
        ADD_FAILURE() << faults.found[i];
    }
}

}  // namespace
