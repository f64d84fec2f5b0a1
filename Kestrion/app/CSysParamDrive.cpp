// Start-up, the link routine's shorthands, drive identification, the status poll and the
// write-access checks of CSysParam.

#include "CSysParam.h"

#include "LangText.h"
#include "LinkCommands.h"
#include "PortSearch.h"

#include "platform/UserInterface.h"

namespace {

constexpr int kPollAttempts = 3; // type and version reads of the poll, write-access checks
constexpr int kRunStateAttempts = 10;

} // namespace

// ---- the link routine's shorthands ----

LinkResult CSysParam::readRegister(unsigned reg, unsigned long& value, int attempts,
                                   std::initializer_list<unsigned long> stopCodes) {
    // The lambda passes the retry routine's station on and ignores its last argument, the word
    // order, which matters only to the 32-bit calls. The caller chooses the error codes that end
    // the attempts early.
    return RetryLinkCall(
        attempts,
        [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.ReadSingleRegister(p, st, reg, &value);
        },
        stopCodes);
}

// A refusal by the drive ends the attempts at once instead of being sent again. unlockParamWrite
// relies on this, as each repeat would present the same password once more.
LinkResult CSysParam::writeRegister(unsigned reg, unsigned long value, int attempts) {
    return RetryLinkCall(attempts,
                         [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
                             return m.WriteSingleRegister(p, st, reg, value);
                         },
                         {kStopOnRefusal});
}

// A 32-bit value travels as two registers, so the word order that the retry routine supplies is
// handed on here and in writeDoubleRegister.
LinkResult CSysParam::readDoubleRegister(unsigned reg, unsigned long& value, int attempts) {
    return RetryLinkCall(attempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int order) {
        return m.ReadDoubleRegister(p, st, reg, &value, order);
    });
}

LinkResult CSysParam::writeDoubleRegister(unsigned reg, unsigned long value, int attempts) {
    return RetryLinkCall(attempts,
                         [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int order) {
                             return m.WriteDoubleRegister(p, st, reg, value, order);
                         },
                         {kStopOnRefusal});
}

LinkResult CSysParam::readAxisRegister(unsigned reg, unsigned long& value, int attempts) {
    return RetryLinkCall(attempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
        return m.ReadAxisRegister(p, st, reg, &value);
    });
}

LinkResult CSysParam::writeAxisRegister(unsigned reg, unsigned long value, int attempts) {
    return RetryLinkCall(attempts,
                         [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
                             return m.WriteAxisNumRegister(p, st, reg, value);
                         },
                         {kStopOnRefusal});
}

// ---- register map ----

// The register members in role order.
const std::array<std::atomic<int> CSysParam::*, kRegisterRoleCount> CSysParam::kRegisterSlots = {
    &CSysParam::m_nRegVersion,      &CSysParam::m_nRegFpgaVersion, &CSysParam::m_nRegNonStdNo,
    &CSysParam::m_nRegRunState,     &CSysParam::m_nRegPassword,    &CSysParam::m_nRegAccess,
    &CSysParam::m_nRegScopeControl, &CSysParam::m_nRegSampleRate,  &CSysParam::m_nRegScopeStatus,
    &CSysParam::m_nRegScopePos1,    &CSysParam::m_nRegScopePos2,   &CSysParam::m_nRegBaudIndex,
    &CSysParam::m_nRegFaultReset,   &CSysParam::m_nRegSoftReset};

// Entry i of the map goes to the member in slot i of kRegisterSlots, so entry 0 becomes
// m_nRegVersion. A new role has to take the same position in that table and in each map, or
// registers are addressed under the wrong role.
void CSysParam::SetRegisterMap(const RegisterMap& map) {
    for (size_t i = 0; i < map.size(); ++i)
        (this->*kRegisterSlots[i]).store(map[i]);
}

RegisterMap CSysParam::GetRegisterMap() const {
    RegisterMap map{};
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = (this->*kRegisterSlots[i]).load();
    return map;
}

// Works from m_nDriveType, so ReadDriveInfo must have succeeded first. It replaces every register
// member, including the m_nRegVersion that ReadDriveInfo set. For a multi-axis drive the offset
// already known is used; PollDriveState then asks the drive for its axis and sets the map again.
void CSysParam::applyFamilyMap() {
    if (isMultiAxisType(m_nDriveType)) {
        m_bMultiAxis = 1;
        m_nAxisCount = axisCountOfType(m_nDriveType);
        SetRegisterMap(multiAxisMapA(m_nAxisOffset));
    } else {
        // A single-axis drive has its one axis, whatever axis a multi-axis drive before it was on.
        m_bMultiAxis = 0;
        m_nCurAxis = 0;
        m_nAxisOffset = 0;
        SetRegisterMap(singleAxisMap());
    }
}

// ---- port ----

int CSysParam::parityCodeOf(const std::string& protocol) {
    // The parity letter is the third character: "8,E,1" gives 2, "8,O,1" gives 1. Another letter
    // or a text that is too short gives 0.
    const char c = protocol.size() > 2 ? protocol[2] : '\0';
    return c == 'E' ? 2 : (c == 'O' ? 1 : 0);
}

int CSysParam::stopBitsCodeOf(const std::string& protocol) {
    // The stop bits are the fifth character: "8,E,1" gives 0. Another character there, or a
    // shorter text, gives 2.
    return protocol.size() > 4 && protocol[4] == '1' ? 0 : 2;
}

void CSysParam::ClosePort() {
    std::lock_guard lock(m_Lock);
    m_Port.Close();
}

int CSysParam::ReopenPort() {
    std::lock_guard lock(m_Lock);
    // Cleared before the open and whatever its result; ClosePort leaves this flag alone.
    m_bPortClosedByUser = 0;
    return m_Port.Open(m_nComNum, m_nBaud, 8, parityCode(), stopBitsCode());
}

// Captures are ended and the last report forgotten before the search hook runs. Without a hook
// those two steps are all that happens. The hook's second argument is what sets this apart from
// RunPortSearchSilent.
void CSysParam::RunPortSearch() {
    if (m_endCaptures)
        m_endCaptures();
    PortSearch::ForgetLastReport();
    if (m_portSearch)
        m_portSearch(*this, false);
}

void CSysParam::RunPortSearchSilent() {
    if (m_endCaptures)
        m_endCaptures();
    PortSearch::ForgetLastReport();
    if (m_portSearch)
        m_portSearch(*this, true);
}

// ---- identification and poll ----

int CSysParam::ReadDriveInfo() {
    // Makes a single attempt; repeating is up to the caller, as PollDriveState and Init do. A
    // failure leaves kNoDrive as the type, and success does not touch m_bOnline.
    unsigned long type = 0;
    if (!readRegister(kRegDriveType, type, 1)) {
        m_nDriveType = kNoDrive;
        return 0;
    }
    m_nDriveType = static_cast<int>(type);
    if (isMultiAxisType(m_nDriveType)) {
        m_nRegVersion = kRegMultiAxisVersion;
        unsigned long version = 0;
        // The variant is the thousands part of the version: 4123 gives 4, and 999 gives 0. A
        // failed read gives 0 too, but the type still counts as read.
        m_nAxisVariant =
            readRegister(kRegMultiAxisVersion, version, 1) ? static_cast<int>(version / 1000) : 0;
    } else {
        unsigned long linear = 0;
        // If this read fails, m_bLinearMotor keeps its earlier value.
        if (readRegister(kRegLinearMotor, linear, 1))
            m_bLinearMotor = static_cast<int>(linear);
    }
    return 1;
}

// The result says only that the type was read. Whether the version answered as well is told by
// m_bOnline, which stays as it was when even the type read fails.
int CSysParam::IdentifyDrive() {
    if (!ReadDriveInfo())
        return 0;
    applyFamilyMap();
    // Needs the family map set just before, since the scope control register comes from it. The
    // result is ignored: a drive that does not take the stop is still identified.
    writeRegister(m_nRegScopeControl, kScopeStop, kPollAttempts);
    unsigned long version = 0;
    if (readRegister(m_nRegVersion, version, 1)) {
        m_nFuncCodeVersion = static_cast<int>(version);
        m_bOnline = 1;
        ++m_nConnection;
        // Remembered only once both type and version have answered with these port settings.
        m_lastWorkingLink = {m_nComNum, m_nBaud, m_nStation};
    } else {
        m_bOnline = 0;
    }
    return 1;
}

int CSysParam::PollDriveState() {
    // A drive found again after the link was down may be another drive, or the same one
    // restarted: a new connection either way.
    const bool wasOnline = m_bOnline != 0;
    // Each poll starts again from word order 1, whatever an earlier exchange left there.
    m_nWordOrder = 1;
    bool typeRead = false;
    for (int attempt = 0; attempt < kPollAttempts && !typeRead; ++attempt)
        typeRead = ReadDriveInfo() != 0;
    if (!typeRead) {
        m_bOnline = 0;
        return 0;
    }
    m_bOnline = 1;
    applyFamilyMap();

    if (m_bMultiAxis) {
        // An axis past the last one would shift the register map onto another block of
        // registers: such a reply counts as a failed read.
        unsigned long axis = 0;
        // When the read fails or the axis is refused, the offset and the map from applyFamilyMap
        // stay in force. Otherwise axis 2, for example, moves the map by two strides.
        if (readAxisRegister(kRegCurrentAxis, axis, 1) && axis <= kLastAxis) {
            m_nCurAxis = static_cast<int>(axis);
            m_nAxisOffset = static_cast<int>(axis * kAxisStride);
            SetRegisterMap(multiAxisMapA(m_nAxisOffset));
        }
    }

    // Until an attempt succeeds the version shown is 0.
    unsigned long version = 0;
    // Must follow the axis step, because m_nRegVersion belongs to the map chosen there. If all
    // attempts fail, the drive goes offline although its type was read.
    const LinkResult versionRead = readRegister(m_nRegVersion, version, kPollAttempts);
    m_nFuncCodeVersion = static_cast<int>(version);
    if (!versionRead) {
        m_bOnline = 0;
        return 0;
    }
    m_bOnline = 1;
    // Counts only the change from offline to online, so successive good polls stay one connection.
    // wasOnline had to be taken at the top because m_bOnline is already 1 by now.
    if (!wasOnline)
        ++m_nConnection;

    // A scope recording in progress must not be stopped by the poll.
    if (!m_bScopeSampling)
        writeRegister(m_nRegScopeControl, kScopeStop, 1);
    unsigned long value = 0;
    // This read and the next are extras: a failure keeps the previous value and does not change
    // the poll's result.
    if (readRegister(m_nRegFpgaVersion, value, 1))
        m_nFpgaVersion = static_cast<int>(value);
    if (readRegister(m_nRegNonStdNo, value, 1))
        m_strNonStdNo = std::to_string(static_cast<int>(value));
    return 1;
}

int CSysParam::ReadRunState() {
    unsigned long state = 0;
    // A failed read returns 0 but leaves m_nRunState at the last state read.
    if (!readRegister(m_nRegRunState, state, kRunStateAttempts))
        return 0;
    m_nRunState = static_cast<int>(state);
    return m_nRunState;
}

// ---- write access ----

int CSysParam::IsParamWriteLocked() {
    unsigned long lock = 0;
    // A drive that reports it has no lock ends the attempts at once. Only a lock value of 1 that
    // was really read counts as locked.
    const LinkResult r = readRegister(kRegWriteLock, lock, kPollAttempts, {kErrLockNotPresent});
    return r && lock == 1 ? 1 : 0;
}

int CSysParam::UnlockParamWrite() {
    return unlockParamWrite(false);
}

int CSysParam::unlockParamWrite(bool quiet) {
    // A refusal (25, wrong password; 26, locked after too many) ends the attempts.
    const LinkResult r =
        writeRegister(m_nRegPassword, static_cast<unsigned long>(m_nDrivePassword), kPollAttempts);
    // Of the failures, only the locked password has a message here; the others are left to the
    // caller.
    if (r)
        return 1;
    if (r.error == kErrPasswordLocked && !quiet)
        platform::messageBox(LoadLangString("IDS_SysParam_27"), LoadLangString("IDS_SysParam_2"));
    return 0;
}

int CSysParam::EnsureParamWriteAccess() {
    return ensureParamWriteAccess(false);
}

int CSysParam::EnsureParamWriteAccessQuiet() {
    return ensureParamWriteAccess(true);
}

// Returns 1 when writing may go on. A locked drive needs a drive user login first, and then the
// stored password is tried. With quiet set, the same checks run without a message box.
int CSysParam::ensureParamWriteAccess(bool quiet) {
    unsigned long lock = 0;
    const LinkResult r = readRegister(kRegWriteLock, lock, kPollAttempts, {kErrLockNotPresent});
    // A drive without the lock, or one whose lock cannot be read, does not block writing.
    if (!r || lock != 1)
        return 1;
    if (!m_bDriveUserLogin) {
        if (!quiet)
            platform::messageBox(LoadLangString("IDS_ParaView_87"), LoadLangString("IDS_ParaView_38"));
        return 0;
    }
    if (unlockParamWrite(quiet))
        return 1;
    if (!quiet)
        platform::messageBox(LoadLangString("IDS_ParaView_88"), LoadLangString("IDS_ParaView_38"));
    return 0;
}

void CSysParam::StreamEnded(bool stopTaken) {
    // Marks the drive online without raising m_nConnection, so the next poll sees the same
    // connection going on. In the other case m_bOnline is left alone rather than cleared; the
    // display hook runs either way.
    if (stopTaken && m_Port.m_bOpened)
        m_bOnline = 1;
    if (m_showLinkState)
        m_showLinkState();
}

void CSysParam::PayOwedStops() {
    // Tested before taking the lock, so that a call with nothing owed does not wait for it.
    if (!m_motionGuard.owes() || !m_Port.m_bOpened)
        return;
    std::lock_guard lock(m_Lock);
    m_motionGuard.payOwed(m_Modbus, m_Port, m_nStation);
}

std::string CSysParam::ForeignDatabaseText() const {
    // Type and variant are copied once so that the check and the message speak of the same drive.
    // An empty result means there is no objection, which includes being offline or having no
    // database name.
    const int type = m_nDriveType;
    const int variant = m_nAxisVariant;
    if (!m_bOnline || m_nConnection == 0 || m_strDbFile.empty() ||
        DatabaseFitsDrive(type, m_strDbFile, variant))
        return {};
    // The file names its model before the first '_' or '.' ("KX670B6_Params.mdb").
    const std::string database = m_strDbFile.substr(0, m_strDbFile.find_first_of("_."));
    std::string drive = driveModelName(type);
    // The shift keeps the types 0x60 to 0x6F. With variant 4, the digit 4 is added to the model
    // name.
    if (type >> 4 == 6 && variant > 0)
        drive += std::to_string(variant); // a KX620B's file is made for its number of axes
    return FormatLangString("IDS_ParaView_351", database, drive);
}

bool CSysParam::RefuseForeignDatabase(void* owner) const {
    const std::string text = ForeignDatabaseText();
    if (text.empty())
        return false;
    platform::messageBox(text, LoadLangString("IDS_ParaView_38"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning, owner);
    return true;
}

int CSysParam::UnlockHiddenGroup() {
    return writeRegister(m_nRegAccess, kHiddenGroupAccessCode, kPollAttempts) ? 1 : 0;
}

// ---- start-up ----

int CSysParam::Init() {
    // Must come first, since the database look-ups below resolve their names in this folder.
    m_strDataDir = GetAppDir() + "data/";
    m_Config.SetPath((GetAppDir() + "config.ini").c_str());
    if (!LoadConfig()) {
        WriteLogText("Read ini file failed.");
        return 0;
    }
    if (!SelectDatabaseFile()) {
        platform::messageBox(LoadLangString("IDS_SysParam_1"), LoadLangString("IDS_SysParam_2"));
        return 0;
    }

    RunPortSearch();
    {
        // The lock covers only the open; the block releases it before the drive is read and the
        // user is asked.
        std::lock_guard lock(m_Lock);
        m_Port.Open(m_nComNum, m_nBaud, 8, parityCode(), stopBitsCode());
    }
    if (m_Port.m_bOpened) {
        // Cancel leaves the type at kNoDrive, the same state as a port that did not open, and
        // start-up goes on without a drive.
        while (!ReadDriveInfo()) {
            if (platform::messageBox(LoadLangString("IDS_SysParam_301"), LoadLangString("IDS_SysParam_302"),
                                     platform::MsgButtons::RetryCancel,
                                     platform::MsgIcon::Question) != platform::MsgAnswer::Retry)
                break;
        }
    } else {
        m_nDriveType = kNoDrive;
    }

    // Without a drive this succeeds and keeps the file chosen earlier. A failure is only reported,
    // and the load below then uses that earlier file.
    if (!SelectDatabaseForDrive())
        platform::messageBox(LoadLangString("IDS_SysParam_25"), LoadLangString("IDS_SysParam_2"));
    // The backup is offered only after the load has failed, and for the file that the drive's type
    // may just have selected. Start-up ends if neither gives a loaded database.
    if (!OpenAndLoadDatabase() && !RestoreBackupAtStart())
        return 0;

    if (m_bOnline) {
        const std::string text =
            FormatLangString("IDS_SysParam_3", m_nComNum, m_nBaud, static_cast<int>(m_nStation));
        WriteLog(text);
        platform::messageBox(text, LoadLangString("IDS_SysParam_2"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
    } else {
        WriteLog(FormatLangString("IDS_SysParam_4", m_nComNum));
    }
    WriteLog(LoadLangString("IDS_SysParam_5"));
    return 1;
}
