// Everything ploxen knows about the files it works on: a FileSet of eleven
// slots, each with its pairs, its graph settings and the line
// marks with which the savers rewrite the files in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ploxen {

constexpr int kSlotCapacity = 11;      // slots 0 to 10
constexpr int kPairCapacity = 100;     // entries of x, y and pointLine
constexpr int kLoadedCountLimit = 24;  // a load keeps at most this many pairs in use
constexpr int kNameSize = 81;          // 80 bytes of name and a terminator
constexpr int kTextSize = 80;          // a settings text: at most 79 bytes and a terminator
constexpr int kValueFormatSize = 10;
constexpr int kSettingsKeyCount = 17;

// The line of its file an entry was read from: 0 never read, -n read from line
// n (counted from 1, comment lines included), +n read from line n and marked
// changed since. Wide enough for the line numbers of any file.
using LineMark = int64_t;

// The highest line number a mark holds; entries read from later lines get no mark.
constexpr LineMark kLastMarkedLine = INT64_MAX - 1;
// The mark of an entry changed by the user that has no line in its file yet
// (a settings key the file lacks): the save adds a line for it.
constexpr LineMark kChangedWithoutLine = INT64_MAX;

// What a file was when it was read, so that a save can tell whether another
// program changed it since: its identity, size and modification time.
struct FileIdentity {
    bool known;  // false: not read in this run (nothing to compare)
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modifiedSeconds;
    int64_t modifiedNanoseconds;
};

// Turns a negative mark positive and a mark of 0 into kChangedWithoutLine;
// positive marks stay as they are.
void MarkLineChanged(LineMark& mark);

struct DataTable {
    int16_t count;  // pairs in use; 0 to 24 after every load
    double x[kPairCapacity];
    double y[kPairCapacity];
    LineMark pointLine[kPairCapacity];
};

// count limited to 0 .. kPairCapacity: what may index the table, whatever was
// typed into the count.
int PairsInUse(const DataTable& table);

// Key numbers: the order in which the settings file is read, the settings form
// is laid out and keyLine is indexed.
enum SettingsKey : int {
    KeySx = 0,
    KeySy = 1,
    KeyXdot = 2,
    KeyYdot = 3,
    KeyGxmax = 4,
    KeyGymax = 5,
    KeyGmark = 6,
    KeyGdotsize = 7,
    KeyGdotcolor = 8,
    KeyGrfcolor = 9,
    KeyGhcopy = 10,
    KeyDFormat = 11,
    KeyGmark2 = 12,
    KeyGdotcolor2 = 13,
    KeyGxrem = 14,
    KeyGyrem = 15,
    KeyGtitle = 16,
};

enum class SettingsKeyKind { Integer, Real, Text };

struct GraphSettings {
    int16_t sx;                           // x pixel of the plot origin
    int16_t sy;                           // y pixel of the plot origin
    int16_t xdot;                         // plot width in pixels
    int16_t ydot;                         // plot height in pixels
    double gxmax;                         // x value at the right end of the x axis
    double gymax;                         // y value at the top of the y axis
    int16_t gmark;                        // mark shape of the main file: 1 cross, 2 square, 3 disc
    int16_t gdotsize;                     // mark size in pixels
    int16_t gdotcolor;                    // colour of the main file's marks, 1 to 7
    int16_t grfcolor;                     // colour of the simulated curve, 1 to 7
    int16_t ghcopy;                       // 1: built-in hard copy on
    double d_format;                      // W.D: total width W, decimals D
    int16_t gmark2;                       // mark shape of the reference files
    int16_t gdotcolor2;                   // colour of the reference files' marks
    char gxrem[kTextSize];                // x-axis title
    char gyrem[kTextSize];                // y-axis title
    char gtitle[kTextSize];               // main title
    LineMark keyLine[kSettingsKeyCount];  // indexed by key number
    // Derived from d_format by DeriveValueFormat, and by nothing else.
    int16_t valueWidth;
    int16_t valueDecimals;
    char valueFormat[kValueFormatSize];  // printf format of one value, "%8.4f" for 8.4
};

// One settings key: how the file spells it, its kind and its field (the
// pointer of its kind; the other two are nullptr), and the value a created
// file gives it, plain or beside created sample data. Reading, saving,
// creating and the settings form all go by this table.
struct SettingsKeyInfo {
    const char* name;
    SettingsKeyKind kind;
    int16_t GraphSettings::*integer;
    double GraphSettings::*real;
    char (GraphSettings::*text)[kTextSize];
    const char* plainDefault;
    const char* sampleDefault;
};
// Indexed by key number.
extern const SettingsKeyInfo kSettingsKeys[kSettingsKeyCount];

SettingsKeyKind KindOfSettingsKey(int key);

// The field of GraphSettings a key number names; nullptr when the key is not
// of that kind (KindOfSettingsKey). A text field holds kTextSize bytes.
int16_t* IntegerField(GraphSettings& s, int key);
double* RealField(GraphSettings& s, int key);
char* TextField(GraphSettings& s, int key);

// A run of comment lines that stand in the file as a save writes them, each
// its text, CR and LF: the save copies the run as it stands, in one step.
struct CommentRun {
    LineMark firstLine;  // the number of its first line
    LineMark lines;
    uint64_t offset;  // where it starts in the file
    uint64_t bytes;
};

// What a load learned of a data file it read to its end: the lines that hold
// pairs and the long runs of comment lines. A save of the file as it was
// loaded plans from these instead of reading the whole file once more.
struct LoadedLines {
    FileIdentity identity{};  // the file as loaded; not known when there is nothing
    LineMark lines = 0;
    std::vector<LineMark> pairLines;  // in order
    std::vector<CommentRun> runs;
    // The whole file as loaded or last saved, when it is small enough to
    // keep: a save over a file another program changed since writes the
    // user's version from it, the lines the marks count.
    std::string text;
    bool textKept = false;
};

struct FileSlot {
    char dataFileName[kNameSize];      // as typed on the command line
    char settingsFileName[kNameSize];  // formed from it with ".cfg"
    DataTable table;
    GraphSettings settings;
    int16_t dataModified;       // 0 or 1: the data need saving
    int16_t settingsModified;   // 0 or 1: the settings need saving
    FileIdentity dataRead;      // the data file as loaded or last saved
    FileIdentity settingsRead;  // settingsFileName as loaded or last saved
    LoadedLines loadedLines;    // what the last load of the data file found
};

enum class DisplayModeKind : int16_t {
    Single = 0,  // only the main file is plotted
    All = 1,     // every slot in use is plotted
};

struct FileSet {
    FileSlot slots[kSlotCapacity];
    int16_t fileCount;  // data files named on the command line
    int16_t MainSlot;   // index of the main file, 0 to fileCount - 1
    DisplayModeKind DisplayMode;
    bool OneSettingsFile;  // every slot was loaded from slot 0's settings file
    bool HardCopyHint;     // the hard-copy hint is shown
    bool NewDataCreated;   // start-up filled a new main data table with pairs
    bool someDataModified;
    bool someSettingsModified;
};

// fileCount limited to 0 .. kSlotCapacity: the slots that may be indexed as in use.
int SlotsInUse(const FileSet& set);
// The main slot (MainSlot limited to the slots in use).
FileSlot& MainFileSlot(FileSet& set);
const FileSlot& MainFileSlot(const FileSet& set);

// MainSlot + 1, and 0 after the last slot in use.
void NextMainFile(FileSet& set);
// MainSlot - 1, and the last slot in use before slot 0.
void PreviousMainFile(FileSet& set);
// What ROLL UP (up) and ROLL DOWN do wherever they change the main file: the
// next main file and the previous one.
void RollMainFile(FileSet& set, bool up);

// Copies text into a field of `capacity` bytes: its first bytes up to
// capacity - 1, then zeros to the end of the field. A two-byte character that
// would be cut in half is left out whole.
void StoreText(char* field, std::size_t capacity, const char* text, std::size_t length);

}  // namespace ploxen
