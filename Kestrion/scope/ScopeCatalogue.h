#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// One drive object a scope channel can sample: its one-byte code (0 the empty slot, 1-127 bit
// words, 128 and up analogue objects), sign, scale to shown units, data kind (0-3), value range
// and display name.
struct CChannelInfo {
    int m_nCode = 0;
    int m_bSigned = 0;
    int m_nRangeLow = 0;
    int m_nRangeHigh = 0;
    float m_fScale = 0.0f;
    int m_nKind = 0;
    std::string m_strName;
};

// A bit-word object and the names of its 16 bits (index k = bit k).
struct CHBit {
    int m_nCode = 0;
    std::string m_strName;
    std::array<std::string, 16> m_BitNames;
};

// The traced bits of one bit-word object.
struct BitSetCh {
    int ID = 0;
    std::bitset<16> bitset;
};

using ChannelCatalogue = std::vector<CChannelInfo>;
using BitWordList = std::vector<CHBit>;
using BitSelection = std::vector<BitSetCh>;

// The six-channel scope's bit selection: lives for the whole run, shared by its views.
extern BitSelection g_ScopeBitSelection;

// The bit trace chosen for one of the source slots 3-6: the bit word's code, its traced bits and
// their names and colours in ascending bit order. The four live for the whole run.
struct BitTraceSelection {
    int code = 0;
    std::bitset<16> mask;
    std::vector<std::string> names;
    std::vector<std::uint32_t> colors;
};
extern std::array<BitTraceSelection, 4> g_SlotTraceSel;

// Object codes with a fixed meaning.
constexpr int kCodeNone = 0;
constexpr int kCodeDI = 1;
constexpr int kCodeDO = 2;
constexpr int kFirstAnalogueCode = 128;

// Height in pixels of an entry in the drop-down lists that offer catalogue objects.
constexpr int kListItemHeight = 16;

inline constexpr char kBitSelectionFile[] = "NewChannelBitSelec.bss";

// The catalogue and bit-word files of a language (2052, 1028, 1033) and drive kind, relative to
// the program folder ("config/NewChannel_Rotate.set"); empty for any other language.
std::string ChannelCatalogueFile(int localeId, bool multiAxis, bool linearMotor);
std::string BitWordFile(int localeId);
// The program folder's file of that relative name ("" stays ""), matched case-insensitively as
// files from Windows installations need.
std::string ScopeFilePath(const std::string& appDir, const std::string& relative);

// Loaders: files are UTF-8, or in the code page of the language they belong to. A file that
// cannot be read gives false and leaves the list as it was; otherwise the list is replaced.
// After a header line, each line that is not blank is one row of blank-separated tokens: seven
// per catalogue row, nineteen per bit-word row (a row whose first token is a non-zero number is
// skipped). Numbers are whole tokens; a text token longer than the reader's limit is cut. A line
// with another number of tokens or a number that is not one, or a last line without its line
// end (a cut file), is damaged: the catalogue is then refused whole (false, the list as it was,
// the line in badLine); the bit words, a look-up table, skip and log that line. rowLines, when
// given, gets the file line of each catalogue row.
bool LoadChannelCatalogue(const std::string& path, int localeId, ChannelCatalogue& catalogue,
                          int* badLine = nullptr, std::vector<int>* rowLines = nullptr);
bool LoadBitNames(const std::string& path, int localeId, BitWordList& bitWords);

// Both lists for the language in force (platform::appLocale()) and the drive kind, catalogue
// first, as a scope window loads them when it builds its channel controls and after a change of
// language. Each result tells whether that file could be read (a list that could not keeps what
// it held).
struct CatalogueLoad {
    bool catalogue = false;
    bool bitWords = false;
    std::string cataloguePath;
    int catalogueBadLine = 0; // the damaged line of a refused catalogue, else 0
};
CatalogueLoad LoadScopeCatalogues(const std::string& appDir, bool multiAxis, bool linearMotor,
                                  ChannelCatalogue& catalogue, BitWordList& bitWords);
// The code of the object of that name in the catalogue or bit-word file of any of our languages
// (for that drive kind), the language in force first: a wave file names its channels in the
// language it was saved in. found, when given, tells whether any language has the name.
int FindObjectCodeInAnyLanguage(const std::string& appDir, bool multiAxis, bool linearMotor,
                                const std::string& name, bool* found = nullptr);

// NewChannelBitSelec.bss: a header "ID\tbitset", then one row per object: its code and 16 '0'
// or '1' characters, bit 15 first. A missing file leaves the selection as it was; a row whose
// bit string holds other characters is skipped. Saving replaces the file in one step; false
// when it cannot be written.
void LoadBitSelection(const std::string& path, BitSelection& selection);
bool SaveBitSelection(const std::string& path, const BitSelection& selection);

// Both scopes keep their selections in the one file, each writing it when its page closes. A
// scope therefore remembers what the file held when it read it (asRead; empty when there was no
// file), and its save reads the file again and replaces or adds only the records whose bits it
// changed since, so the other scope's changes stay. The file is written whole in one step;
// afterwards asRead is the scope's selection. False when it cannot be written (asRead as it was).
void LoadBitSelection(const std::string& path, BitSelection& selection, BitSelection& asRead);
bool SaveBitSelection(const std::string& path, const BitSelection& selection, BitSelection& asRead);

// Lookups over the two lists (names compare exactly; the first match counts). found, when
// given, tells whether anything matched.
int FindCatalogueEntry(const ChannelCatalogue& catalogue, const std::string& name);
int FindBitWord(const BitWordList& bitWords, const std::string& name);
// The code of the catalogue entry of that name, else of the bit word, else 0.
int GetObjectCode(const ChannelCatalogue& catalogue, const BitWordList& bitWords, const std::string& name,
                  bool* found = nullptr);
// The name of the catalogue entry with that code, else "".
std::string GetCatalogueName(const ChannelCatalogue& catalogue, int code, bool* found = nullptr);
// The name of the bit word with that code, else of the catalogue entry, else "".
std::string GetObjectName(const ChannelCatalogue& catalogue, const BitWordList& bitWords, int code,
                          bool* found = nullptr);
// The kind of the catalogue entry of that name, else 0.
int GetCatalogueKind(const ChannelCatalogue& catalogue, const std::string& name, bool* found = nullptr);
// The bits of the first record with that code, none when there is none.
std::bitset<16> GetBitSelection(const BitSelection& selection, int code);
// Replaces the bits of the first record with that code, or appends one.
void SetBitSelection(BitSelection& selection, int code, const std::bitset<16>& bits);

// The slot record of a channel source: a copy of the catalogue entry of that name, or, when
// bitWordAllowed, a record with only the code of the bit word of that name. A name found in
// neither raises ScopeArgumentError.
CChannelInfo SlotRecordFor(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                           const std::string& name, bool bitWordAllowed);
