/*
 * Checks two typed texts, writes them to the registers of one object channel and reports the
 * outcome. Both texts are parsed before the first write, so a bad sub-index stops the job while
 * the drive is still unchanged. WriteObjectChannel shows nothing itself; it fills a result that
 * ShowObjectWriteResult turns into a message.
 */
#include "ObjectChannelWrite.h"

#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

#include <cctype>

namespace {

// Strips spaces and tabs only; a text made of nothing else comes back empty.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits of a base only, at most `limit` after leading zeros; false for an empty text.
bool parseDigits(const std::string& raw, int base, unsigned long limit, unsigned long& value) {
    const std::string text = trimmed(raw);
    if (text.empty())
        return false;
    value = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = base == 16 ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
        if (!ok)
            return false;
        // Letters count from 10 in either case: 'f' becomes 'F' - 'A' + 10 = 15.
        value = value * static_cast<unsigned long>(base) +
                static_cast<unsigned long>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
        // Tested after each digit, so a long text stops before value can overflow: hexadecimal
        // 10000 fails at its fifth digit with 65536, while 0000FFFF passes.
        if (value > limit)
            return false;
    }
    return true;
}

} // namespace

bool ParseObjectIndex(const std::string& text, unsigned& index) {
    unsigned long v = 0;
    // Index 0 is refused, whereas ParseObjectSubIndex accepts 0.
    if (!parseDigits(text, 16, 0xFFFF, v) || v == 0)
        return false;
    index = static_cast<unsigned>(v);
    return true;
}

bool ParseObjectSubIndex(const std::string& text, unsigned& subIndex) {
    unsigned long v = 0;
    if (!parseDigits(text, 10, 0xFFFF, v))
        return false;
    subIndex = static_cast<unsigned>(v);
    return true;
}

ObjectWriteResult WriteObjectChannel(CSysParam& sys, int object, const std::string& indexText,
                                     const std::string& subIndexText) {
    ObjectWriteResult result;
    // Tested before the texts, so on a multi-axis drive even bad input gives MultiAxis and no
    // message.
    if (sys.m_bMultiAxis.load()) {
        result.outcome = ObjectWriteOutcome::MultiAxis;
        return result;
    }
    unsigned index = 0, subIndex = 0;
    if (!ParseObjectIndex(indexText, index) || !ParseObjectSubIndex(subIndexText, subIndex)) {
        result.outcome = ObjectWriteOutcome::Invalid;
        return result;
    }
    // Any object number other than 0 selects the second pair of registers.
    const std::size_t n = object == 0 ? 0 : 1;
    const auto failed = [&](unsigned reg, const LinkResult& r, ObjectWriteOutcome outcome) {
        result.outcome = outcome;
        result.error = r.error;
        // Only a refusal is read back; after other link errors heldRead stays false.
        if (isDriveRefusal(r.error))
            result.heldRead = static_cast<bool>(sys.readRegister(reg, result.held, 1));
        return result;
    };
    // A failed index write returns at once, and the sub-index is not sent.
    if (const LinkResult r = sys.writeRegister(kObjectIndexRegister[n], index, 1); !r)
        return failed(kObjectIndexRegister[n], r, ObjectWriteOutcome::IndexFailed);
    // By now the new index is in the drive, so SubIndexFailed means that only half of the pair was
    // changed.
    if (const LinkResult r = sys.writeRegister(kObjectSubIndexRegister[n], subIndex, 1); !r)
        return failed(kObjectSubIndexRegister[n], r, ObjectWriteOutcome::SubIndexFailed);
    result.outcome = ObjectWriteOutcome::Written;
    return result;
}

void ShowObjectWriteResult(const ObjectWriteResult& result, void* owner) {
    switch (result.outcome) {
    case ObjectWriteOutcome::MultiAxis:
        return;
    case ObjectWriteOutcome::Invalid:
        platform::messageBox(LoadLangString("IDS_NewScopeView_301"), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::None, owner);
        return;
    case ObjectWriteOutcome::IndexFailed:
    case ObjectWriteOutcome::SubIndexFailed:
        platform::messageBox(FormatLangString(result.outcome == ObjectWriteOutcome::IndexFailed
                                                  ? "IDS_OBJSET_1"
                                                  : "IDS_OBJSET_2",
                                              static_cast<int>(result.error)),
                             {}, platform::MsgButtons::Ok, platform::MsgIcon::Error, owner);
        return;
    case ObjectWriteOutcome::Written:
        platform::messageBox(LoadLangString("IDS_NewScopeView_302"), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::None, owner);
        return;
    }
}
