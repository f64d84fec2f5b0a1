#pragma once

#include "CDBPARAMETER.h"
#include "SamplingProtocol.h"
#include "ScopeCatalogue.h"

class CSysParam;

#include <array>
#include <string>
#include <vector>

// The trigger set-up of the scopes without a window: the records of the trigger objects, the
// object list, the eleven result words, the settings remembered between openings and the
// per-channel axis file.

// A scope channel offered as a trigger object; its slot (1-6) becomes the object code.
struct TrigerObj {
    std::string name;
    int rangeLow = 0;
    int rangeHigh = 0;
    int channel = 0;
    float scale = 0.0f;
};

// One entry of the trigger object list. kind 0: a value object (value conditions), 1: a
// digital object (bit conditions); hasLevel 1: a level is entered for it.
struct CTrigerObject {
    int code = 0;
    int kind = 0;
    int hasLevel = 0;
    std::string text;
};

// The six-channel scope's trigger words as the last OK of the trigger dialog left them; the
// single shot copies them into its configuration block.
extern TriggerWords g_wTriggerWords;

// What the trigger dialog remembers between openings, for the whole run: list positions (not
// object codes), the two levels and the pre-trigger percentage.
struct TriggerMemory {
    int objectA = 0;
    int conditionA = 0;
    int objectB = 0;
    int conditionB = 0;
    int combination = 0;
    int levelA = 0;
    int levelB = 0;
    int percent = 0;
};
extern TriggerMemory g_TriggerMemory;

// The trigger object file of a language (2052, 1028, 1033), relative to the program folder;
// empty for any other.
std::string TriggerObjectFile(int localeId);
// The rows of a trigger object file after its header line, one per line: name and decimal code,
// separated by blanks or tabs; each becomes a digital object "code: name". A line that is not
// that (other fields, a code that is not a whole number, a cut last line) is skipped and logged.
// A file that cannot be read gives none.
std::vector<CTrigerObject> LoadTriggerObjects(const std::string& path, int localeId);

// What each DI and DO terminal does as the drive's IO set-up has it: the name of the option its
// function register holds, empty where the drive has no such terminal or it could not be read.
struct TerminalFunctions {
    std::array<std::string, 10> inputs;
    std::array<std::string, 8> outputs;
};

// The function register of DI n (1-10) or DO n (1-8): on a single-axis drive 0x0600 + n and
// 0x0614 + n; on a multi-axis drive, which has DI1-DI4 and DO1-DO2, 0x8300 + n and 0x830A + n
// of the axis (axisOffset = axis << 12). 0 for a terminal the drive does not have.
unsigned TerminalFunctionRegister(bool input, int n, bool multiAxis, int axisOffset);

// The name of the option of that value of the parameter at that register: the text after the
// first '-' of its description (all of it without one); empty when there is none.
std::string OptionNameAt(const std::vector<CDBPARAMETER>& params, unsigned address, unsigned long value);

// Reads every terminal's function register from the drive (current axis) and names it from the
// parameter list. Once a register cannot be read the others are not tried: their names stay empty.
TerminalFunctions ReadTerminalFunctions(CSysParam& sys);

// The whole object list: no trigger, the channels, DI1-DI10 (codes 16-25), DO1-DO8 (32-39) and
// the rows of the file. Online the DI and DO entries carry the function each terminal has in the
// drive ("DI1: " and the name); offline the language texts.
std::vector<CTrigerObject> BuildTriggerObjectList(const std::vector<TrigerObj>& channels, bool online,
                                                  const TerminalFunctions& functions,
                                                  const std::vector<CTrigerObject>& fileRows);

// The trigger objects of a page's channels, in slot order: each channel whose object box shows a
// catalogue entry of an analogue object (code 128 and up) with that entry's level range and
// scale. names: the selected texts of the slots' boxes, empty for a box that is switched off.
std::vector<TrigerObj> TriggerCandidates(const ChannelCatalogue& catalogue,
                                         const std::vector<std::string>& names);

// The samples a capture of that layout kind holds, as the trigger dialog reckons the pre-trigger
// share: the configured points shared by the slots, in whole thousands, four times that for
// kind 3, twice for kind 4, half for kind 10.
unsigned TriggerDepth(int points, int slots, int layoutKind);

// The first entry of the list with that text, or null.
const CTrigerObject* FindTriggerObject(const std::vector<CTrigerObject>& list, const std::string& text);
// The channel of that name, or null.
const TrigerObj* FindTriggerChannel(const std::vector<TrigerObj>& channels, const std::string& name);

// What the dialog's controls hold at OK: what it remembers (list positions, -1 none), and the
// axis list positions of the six channels (-1 an empty or unselected list).
struct TriggerChoice : TriggerMemory {
    std::array<int, 6> axes{-1, -1, -1, -1, -1, -1};
};

// The eleven words of a choice over the object list, for a capture of depth samples. A trigger
// that is off gives 0 in all its words, high level word included.
TriggerWords ComputeTriggerWords(const std::vector<CTrigerObject>& list, const TriggerChoice& choice,
                                 unsigned depth);

// The axes a multi-axis drive of that variant offers (2 to 6).
int AxisCountOfVariant(int variant);

// config/Servo_AxisSel.txt: six lines "channel=index". Reading takes every line "number=number"
// (whole numbers) of a file with CR LF or LF line ends and logs other lines with '='; false when
// the file cannot be read (nothing is created).
bool ReadAxisSelection(const std::string& path, std::array<int, 6>& indexes);
// Changes the line of one channel (1-6) and writes the whole file again in one step: every
// line that reads "number=number" as "%d=%d", the others as they were, CR LF between lines and
// none after the last. A channel without a line changes nothing. False when the file cannot be
// read or written.
bool SaveAxisSelection(const std::string& path, int channel, int index);
