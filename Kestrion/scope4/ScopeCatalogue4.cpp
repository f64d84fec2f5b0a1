/*
 * Connects the shared catalogue, bit-name and bit-selection functions to this scope's own lists
 * and files. The lookups search the lists as last loaded, so loading has to come first. The bit
 * selections are globals, shared by every ScopeCatalogue4 object.
 */
#include "ScopeCatalogue4.h"

#include "CSysParam.h"
#include "platform/AppLocale.h"

namespace scope4 {

BitSelection g_ScopeBitSelection4;
// Load and save take this copy beside the selection; SetBitSelection4 does not touch it.
BitSelection g_ScopeBitSelection4Read;

std::bitset<16> GetBitSelection4(int code) {
    return ::GetBitSelection(g_ScopeBitSelection4, code);
}

void SetBitSelection4(int code, const std::bitset<16>& bits) {
    ::SetBitSelection(g_ScopeBitSelection4, code, bits);
}

bool ScopeCatalogue4::LoadChannelCatalogue(const CSysParam& sys) {
    const int locale = platform::appLocale();
    // Any non-zero multi-axis value counts, but the linear motor setting must be exactly 1.
    const std::string path =
        ScopeFilePath(CSysParam::GetAppDir(), ChannelCatalogueFile(locale, sys.m_bMultiAxis.load() != 0,
                                                                   sys.m_bLinearMotor.load() == 1));
    m_nCatalogueBadLine = 0;
    // The leading :: is required: unqualified, the name would find this one-argument member and
    // not compile.
    return ::LoadChannelCatalogue(path, locale, m_ChannelCatalogue, &m_nCatalogueBadLine);
}

bool ScopeCatalogue4::LoadBitNames() {
    const int locale = platform::appLocale();
    return ::LoadBitNames(ScopeFilePath(CSysParam::GetAppDir(), BitWordFile(locale)), locale, m_BitWordList);
}

void ScopeCatalogue4::LoadBitSelection() {
    ::LoadBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, g_ScopeBitSelection4,
                       g_ScopeBitSelection4Read);
}

bool ScopeCatalogue4::SaveBitSelection() {
    return ::SaveBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, g_ScopeBitSelection4,
                              g_ScopeBitSelection4Read);
}

int ScopeCatalogue4::FindCatalogueIndex(const std::string& name) const {
    return FindCatalogueEntry(m_ChannelCatalogue, name);
}

int ScopeCatalogue4::FindBitWordIndex(const std::string& name) const {
    return FindBitWord(m_BitWordList, name);
}

int ScopeCatalogue4::GetObjectCode(const std::string& name) const {
    return ::GetObjectCode(m_ChannelCatalogue, m_BitWordList, name);
}

std::string ScopeCatalogue4::GetObjectName(int code) const {
    return ::GetObjectName(m_ChannelCatalogue, m_BitWordList, code);
}

std::string ScopeCatalogue4::GetCatalogueName(int code) const {
    // Searches the catalogue alone, so unlike GetObjectName it cannot return a name held only in
    // the bit word list.
    return ::GetCatalogueName(m_ChannelCatalogue, code);
}

int ScopeCatalogue4::GetDataKind(const std::string& name) const {
    return GetCatalogueKind(m_ChannelCatalogue, name);
}

} // namespace scope4
