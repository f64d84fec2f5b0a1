/*
 * Edits one function code or adds a new one, and maintains the options of codes that have them.
 * The opening page supplies the mode and the record. Saving gathers the boxes into a form, has it
 * checked, writes it to the database and, on success, reloads the shared tables and redraws the
 * page. The option buttons write at once without waiting for a save, then fetch the record again
 * so that later checks see the new state. Four flags hold width and sign, and the radio buttons
 * merely mirror them.
 */
#include "CDlgParamNewFunction.h"

#include "CParaView.h"
#include "CSysParam.h"
#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using platform::MsgAnswer;
using platform::MsgButtons;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void say(const std::string& text, const std::string& caption = {}) {
    platform::messageBox(text, caption);
}

// Labels of the boxes, with the ids their translations use.
struct BoxDef {
    int id;
    int labelId;
    const char* label;
};
// The order here is the order of the rows in the grid, as the constructor walks through the array
// once.
constexpr BoxDef kBoxes[] = {
    {CDlgParamNewFunction::IDC_CODE, 1170, "功能码的编号"},
    {CDlgParamNewFunction::IDC_NAME, 1171, "功能码的名称"},
    {CDlgParamNewFunction::IDC_SET, 1172, "功能码的设定值"},
    {CDlgParamNewFunction::IDC_DEFAULT, 1173, "功能码的默认值"},
    {CDlgParamNewFunction::IDC_MIN, 1174, "功能码的最小值"},
    {CDlgParamNewFunction::IDC_MAX, 1175, "功能码的最大值"},
    {CDlgParamNewFunction::IDC_UNIT, 1176, "功能码的单位"},
};
constexpr int kLabelWidth = 1177;
constexpr int kLabelSign = 1178;
constexpr int kLabelTemplate = 1179;

} // namespace

// Builds the controls, connects them and only then calls OnInitDialog, which looks controls up by
// id and needs them all to exist.
CDlgParamNewFunction::CDlgParamNewFunction(CSysParam& sys, CParaView* page, QWidget* parent)
    : Window(parent), m_sys(sys), m_page(page) {
    setWindowTitle(QString::fromUtf8("功能码修改"));
    auto* grid = new QGridLayout;
    int row = 0;
    for (const BoxDef& box : kBoxes) {
        grid->addWidget(AddControl(box.labelId, new QLabel(QString::fromUtf8(box.label))), row, 0);
        grid->addWidget(AddControl(box.id, new QLineEdit), row, 1, 1, 2);
        ++row;
    }
    grid->addWidget(AddControl(kLabelWidth, new QLabel(QString::fromUtf8("功能码的宽度"))), row, 0);
    m_radio[0] = AddControl(IDC_WIDTH16, new QRadioButton(QString::fromUtf8("16位")));
    m_radio[1] = AddControl(IDC_WIDTH32, new QRadioButton(QString::fromUtf8("32位")));
    grid->addWidget(m_radio[0], row, 1);
    grid->addWidget(m_radio[1], row, 2);
    ++row;
    grid->addWidget(AddControl(kLabelSign, new QLabel(QString::fromUtf8("功能码值是否为负数"))), row, 0);
    m_radio[2] = AddControl(IDC_SIGNED, new QRadioButton(QString::fromUtf8("是")));
    m_radio[3] = AddControl(IDC_UNSIGNED, new QRadioButton(QString::fromUtf8("否")));
    grid->addWidget(m_radio[2], row, 1);
    grid->addWidget(m_radio[3], row, 2);
    ++row;
    // Left to themselves, the four buttons under one parent would form a single group, so choosing
    // a sign would clear the width.
    for (QRadioButton* radio : m_radio)
        radio->setAutoExclusive(false); // the flags decide which are set
    grid->addWidget(AddControl(kLabelTemplate, new QLabel(QString::fromUtf8("模板功能码"))), row, 0);
    m_template = AddControl(IDC_TEMPLATE, new QComboBox);
    grid->addWidget(m_template, row, 1, 1, 2);
    ++row;
    grid->addWidget(AddControl(IDC_GROUP_NAME, new QLineEdit), row, 1, 1, 2);

    auto* optionBox = AddControl(IDC_OPTION_BOX, new QGroupBox(QString::fromUtf8("数据项修改")));
    auto* optionGrid = new QGridLayout(optionBox);
    m_options = AddControl(IDC_OPTIONS, new QComboBox);
    // Editable so that fillOptions can show a prompt in the box without making it an entry of the
    // list.
    m_options->setEditable(true);
    optionGrid->addWidget(m_options, 0, 0, 1, 2);
    optionGrid->addWidget(AddControl(IDC_OPTION_VALUE, new QLineEdit), 1, 0);
    optionGrid->addWidget(AddControl(IDC_OPTION_TEXT, new QLineEdit), 1, 1);
    auto* optionAdd = AddControl(IDC_OPTION_ADD, new QPushButton(QString::fromUtf8("增加")));
    auto* optionDelete = AddControl(IDC_OPTION_DELETE, new QPushButton(QString::fromUtf8("删除")));
    optionGrid->addWidget(optionAdd, 2, 0);
    optionGrid->addWidget(optionDelete, 2, 1);

    auto* save = AddControl(IDC_SAVE, new QPushButton(QString::fromUtf8("添加")));
    auto* back = AddControl(IDC_BACK, new QPushButton(QString::fromUtf8("返回")));
    // Enter saves; the other buttons give up autoDefault so that focus on one of them does not
    // turn Enter into its click.
    save->setDefault(true);
    optionAdd->setAutoDefault(false);
    optionDelete->setAutoDefault(false);
    back->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(optionBox);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    // Closing saves nothing: whatever was changed has been written by the save or option buttons
    // before.
    connect(back, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // clicked is not sent by setChecked, so showFlags can set the buttons without calling these
    // handlers again.
    for (int id : {IDC_WIDTH16, IDC_WIDTH32})
        connect(Control<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] { OnWidthClicked(id); });
    for (int id : {IDC_SIGNED, IDC_UNSIGNED})
        connect(Control<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] { OnSignClicked(id); });
    // Entry 0 is the prompt and not a code, so picking it does nothing.
    connect(m_template, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            OnTemplatePicked(m_template->itemText(index).toStdString());
    });
    // textEdited reports typing only. Filling the box from a template therefore does not start the
    // group check.
    connect(Control<QLineEdit>(IDC_CODE), &QLineEdit::textEdited, this, [this] { OnCodeChanged(); });
    connect(m_options, &QComboBox::activated, this,
            [this](int index) { OnOptionPicked(m_options->itemText(index).toStdString()); });
    connect(optionAdd, &QPushButton::clicked, this, [this] { OnAddOption(); });
    connect(optionDelete, &QPushButton::clicked, this, [this] { OnDeleteOption(); });
    OnInitDialog();
}

// Sets the dialog up for one of two modes, taken from the page. Translation runs first because the
// title, the save button and several boxes get their final texts below, and a later translation
// could replace them. Without a page the boxes stay as translated.
void CDlgParamNewFunction::OnInitDialog() {
    TranslateDialog(this, IDD);
    if (!m_page)
        return;
    m_bNewCode = m_page->m_bAddCode;
    // A page without a list gives an empty record, which the edit branch then shows as it is.
    m_Param = m_page->m_List ? m_page->m_List->m_RClickParam : CDBPARAMETER{};
    const std::string file = m_sys.m_strDbFile;
    if (m_bNewCode) {
        setWindowTitle(qs(LoadLangString("IDS_DlgParamNewFunction_23") + file));
        SetDlgItemText(IDC_CODE, "H");
        SetDlgItemText(IDC_NAME, LoadLangString("IDS_DlgParamNewFunction_24"));
        // A new code starts as 16 bit and signed until a template or a click says otherwise.
        m_bWidth16 = 1, m_bWidth32 = 0, m_bSigned = 1, m_bUnsigned = 0;
        // The prompt first, then every code of the table.
        m_template->addItem(qs(LoadLangString("IDS_DlgParamNewFunction_25")));
        for (const CDBPARAMETER& record : m_sys.m_ParamList)
            m_template->addItem(qs(record.NUM));
        SetDlgItemText(IDC_GROUP_NAME, LoadLangString("IDS_DlgParamNewFunction_1"));
        // The group name is asked for only when OnCodeChanged meets an unknown group, and a code
        // that does not exist yet has no options to edit.
        for (int id : {IDC_GROUP_NAME, IDC_OPTION_BOX, IDC_OPTION_DELETE, IDC_OPTIONS, IDC_OPTION_VALUE,
                       IDC_OPTION_TEXT, IDC_OPTION_ADD})
            ShowDlgItem(id, false);
    } else {
        setWindowTitle(qs(LoadLangString("IDS_DlgParamNewFunction_26") + file));
        SetDlgItemText(IDC_CODE, m_Param.NUM);
        SetDlgItemText(IDC_NAME, m_Param.Name);
        // The stored integers are formatted with the record they belong to, the same way
        // OnTemplatePicked shows those of a template.
        const auto number = [this](int value) { return formatValue(m_Param, value); };
        SetDlgItemText(IDC_SET, number(m_Param.CurValue));
        SetDlgItemText(IDC_DEFAULT, number(m_Param.DefaultValue));
        SetDlgItemText(IDC_MIN, number(m_Param.Min));
        SetDlgItemText(IDC_MAX, number(m_Param.Max));
        SetDlgItemText(IDC_UNIT, m_Param.Unit);
        // Any width other than 32 counts as 16, and the second flag is derived so that exactly one
        // of the two is set.
        m_bWidth32 = m_Param.Width == 32 ? 1 : 0;
        m_bWidth16 = 1 - m_bWidth32;
        m_bSigned = m_Param.Sign ? 1 : 0;
        m_bUnsigned = 1 - m_bSigned;
        ShowDlgItem(IDC_TEMPLATE, false);
        ShowDlgItem(kLabelTemplate, false);
        SetDlgItemText(IDC_SAVE, LoadLangString("IDS_DlgParamNewFunction_27"));
        // The code identifies the record to update, so it cannot be changed here.
        Control<QLineEdit>(IDC_CODE)->setReadOnly(true);
        // Only records with Input 1 get the option boxes. Their width and sign are locked, and the
        // two option boxes start with prompt texts.
        if (m_Param.Input == 1) {
            for (QRadioButton* radio : m_radio)
                radio->setEnabled(false);
            SetDlgItemText(IDC_OPTION_VALUE, LoadLangString("IDS_DlgParamNewFunction_19"));
            SetDlgItemText(IDC_OPTION_TEXT, LoadLangString("IDS_DlgParamNewFunction_20"));
            fillOptions();
        } else {
            for (int id : {IDC_OPTIONS, IDC_OPTION_VALUE, IDC_OPTION_TEXT, IDC_OPTION_ADD, IDC_OPTION_BOX,
                           IDC_OPTION_DELETE})
                ShowDlgItem(id, false);
        }
        ShowDlgItem(IDC_GROUP_NAME, false);
    }
    showFlags();
    adjustSize(); // the hidden boxes leave no gap
}

// Copies the flags to the buttons in the order of m_radio: 16 bit, 32 bit, signed, unsigned. Both
// arrays must keep that order, and readForm relies on it as well.
void CDlgParamNewFunction::showFlags() {
    const int flags[] = {m_bWidth16, m_bWidth32, m_bSigned, m_bUnsigned};
    for (int i = 0; i < 4; ++i)
        m_radio[i]->setChecked(flags[i] != 0);
}

// With autoExclusive off, a click on the chosen button would clear it. The flags are set from the
// id and written back, so one button of the pair stays on: clicking the 32 bit button twice leaves
// it checked.
void CDlgParamNewFunction::OnWidthClicked(int id) {
    m_bWidth32 = id == IDC_WIDTH32 ? 1 : 0;
    m_bWidth16 = 1 - m_bWidth32;
    showFlags();
}

void CDlgParamNewFunction::OnSignClicked(int id) {
    m_bSigned = id == IDC_SIGNED ? 1 : 0;
    m_bUnsigned = 1 - m_bSigned;
    showFlags();
}

// Fills the boxes from an existing code as a starting point for a new one. Its number and input
// kind are kept for OnSave, even if the boxes are edited afterwards. A code that is not found
// changes nothing, so an earlier template stays in force.
void CDlgParamNewFunction::OnTemplatePicked(const std::string& code) {
    CDBPARAMETER record;
    if (!m_sys.FindParameter(code, record))
        return;
    m_strTemplateNum = record.NUM;
    m_nTemplateInput = record.Input;
    SetDlgItemText(IDC_CODE, record.NUM);
    SetDlgItemText(IDC_SET, formatValue(record, record.CurValue));
    SetDlgItemText(IDC_DEFAULT, formatValue(record, record.DefaultValue));
    SetDlgItemText(IDC_MAX, formatValue(record, record.Max));
    SetDlgItemText(IDC_MIN, formatValue(record, record.Min));
    SetDlgItemText(IDC_NAME, record.Name);
    SetDlgItemText(IDC_UNIT, record.Unit);
    m_bWidth32 = record.Width == 32 ? 1 : 0;
    m_bWidth16 = 1 - m_bWidth32;
    m_bSigned = record.Sign ? 1 : 0;
    m_bUnsigned = 1 - m_bSigned;
    showFlags();
}

// Checks the group of a new code once five characters are there: h0012 gives the group H00,
// compared in upper case. A known group hides the name box; an unknown one brings a message and
// opens the box with its prompt selected, so typing replaces it. Shorter or longer text leaves the
// box as it is.
void CDlgParamNewFunction::OnCodeChanged() {
    if (!m_bNewCode)
        return;
    const QString code = qs(GetDlgItemText(IDC_CODE));
    if (code.size() != 5)
        return;
    const std::string group = code.left(3).toUpper().toStdString();
    for (const CGroupsVal& known : m_sys.m_GroupList) {
        if (known.GroupNO == group) {
            ShowDlgItem(IDC_GROUP_NAME, false);
            return;
        }
    }
    say(LoadLangString("IDS_DlgParamNewFunction_28"), LoadLangString("IDS_DlgParamNewFunction_29"));
    auto* box = Control<QLineEdit>(IDC_GROUP_NAME);
    box->setText(qs(LoadLangString("IDS_DlgParamNewFunction_1")));
    box->show();
    box->setFocus();
    box->selectAll();
}

// Takes the texts as typed; turning them into numbers is left to checkCodeForm.
CodeForm CDlgParamNewFunction::readForm() const {
    CodeForm form;
    form.code = GetDlgItemText(IDC_CODE);
    form.name = GetDlgItemText(IDC_NAME);
    form.cur = GetDlgItemText(IDC_SET);
    form.def = GetDlgItemText(IDC_DEFAULT);
    form.min = GetDlgItemText(IDC_MIN);
    form.max = GetDlgItemText(IDC_MAX);
    form.unit = GetDlgItemText(IDC_UNIT);
    form.groupName = GetDlgItemText(IDC_GROUP_NAME);
    form.width32 = m_radio[1]->isChecked();
    // Signed needs its own button on and the other one off, so an unclear state counts as
    // unsigned.
    form.isSigned = m_radio[2]->isChecked() && !m_radio[3]->isChecked();
    return form;
}

// Saves in a fixed order: read, check, show the checked numbers, write, report, reload. A refusal
// ends it before the database is touched, and the dialog stays open afterwards in each case so
// that more can be entered.
void CDlgParamNewFunction::OnSave() {
    const CodeForm form = readForm();
    const CodeCheck check =
        checkCodeForm(form, m_bNewCode != 0, m_Param, m_sys.m_ParamList, m_sys.m_strDbFile);
    // refusal holds the key of a message and not its text; an empty one means the form was
    // accepted.
    if (!check.refusal.empty()) {
        if (check.clearCode)
            SetDlgItemText(IDC_CODE, "");
        if (check.askGroupName) {
            auto* box = Control<QLineEdit>(IDC_GROUP_NAME);
            box->setText(qs(LoadLangString("IDS_DlgParamNewFunction_1")));
            box->setFocus();
            box->selectAll();
        }
        say(LoadLangString(check.refusal));
        return;
    }
    // The stored numbers, as the boxes show them from now on.
    const int boxes[] = {IDC_SET, IDC_DEFAULT, IDC_MIN, IDC_MAX};
    // numberTexts must come in the order of the boxes above: set value, default, minimum, maximum.
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(boxes[i], check.numberTexts[size_t(i)]);
    // Without a database the boxes are already rewritten, but nothing is stored and no message
    // appears.
    if (!m_sys.m_Database.IsConnected())
        return;
    int ok = 0;
    std::string result;
    if (m_bNewCode) {
        CDBPARAMETER templateRecord;
        // The template is looked up again because the table may have been reloaded since it was
        // picked. If none was picked or it is gone, insertCode gets a null pointer.
        const bool withTemplate =
            !m_strTemplateNum.empty() && m_sys.FindParameter(m_strTemplateNum, templateRecord);
        ok = insertCode(m_sys, check, form, m_nTemplateInput, withTemplate ? &templateRecord : nullptr);
        result =
            check.code + LoadLangString(ok ? "IDS_DlgParamNewFunction_15" : "IDS_DlgParamNewFunction_16");
    } else {
        ok = updateCode(m_sys, check, form);
        result =
            check.code + LoadLangString(ok ? "IDS_DlgParamNewFunction_17" : "IDS_DlgParamNewFunction_18");
    }
    // Success and failure are both logged and shown; only success leads to a reload.
    m_sys.WriteLog(result);
    say(result);
    if (ok)
        reloadAndRefresh(check.code);
}

// Brings the shared tables and the page up to date after a change. The lock covers the reload and
// the redraw together, so no other holder of it sees half-loaded tables. The handlers call this
// after their messages are closed, which keeps the lock from being held while a message box waits.
void CDlgParamNewFunction::reloadAndRefresh(const std::string& code) {
    std::lock_guard lock(m_sys.m_Lock);
    reloadTables(m_sys, kReloadParams | kReloadGroups | kReloadCustoms);
    if (!m_page)
        return;
    // The page takes over the new table before the tree and the list are built from it.
    m_page->TakeEditedTable();
    m_page->BuildGroupTree();
    // The first three characters name the group, so saving H0012 shows the list of H00.
    m_page->FillParamList(code.substr(0, 3));
}

// Must run again whenever m_Param is fetched anew, as the entries are copies of its options. The
// prompt goes in last because adding the first entry selects it and puts its text in the box.
void CDlgParamNewFunction::fillOptions() {
    m_options->clear();
    for (const CSelectVal& option : m_Param.Options)
        m_options->addItem(qs(optionLine(option)));
    m_options->setEditText(qs(LoadLangString("IDS_DlgParamNewFunction_21")));
}

// Splits a line made by optionLine back into value and description for the two boxes.
void CDlgParamNewFunction::OnOptionPicked(const std::string& line) {
    const auto [value, description] = splitOptionLine(line);
    SetDlgItemText(IDC_OPTION_VALUE, value);
    SetDlgItemText(IDC_OPTION_TEXT, description);
}

// Adds an option or changes the text of an existing one. The steps run from refusal to questions
// to writing: a value above the maximum first needs consent to raise that maximum, and a value
// already present needs consent to replace its text. Answering no to either question ends the
// command there.
void CDlgParamNewFunction::OnAddOption() {
    const std::string valueText = GetDlgItemText(IDC_OPTION_VALUE);
    const std::string description = GetDlgItemText(IDC_OPTION_TEXT);
    const OptionCheck check =
        checkNewOption(m_Param, valueText, description, LoadLangString("IDS_DlgParamNewFunction_31"),
                       LoadLangString("IDS_DlgParamNewFunction_32"));
    // Here the detail from the check is the message and the loaded text is its caption; the other
    // refusals use the loaded text as the message.
    if (check.refusal == "IDS_DlgParamNewFunction_34")
        return say(check.refusalArg, LoadLangString(check.refusal));
    if (check.refusal == "IDS_DlgParamNewFunction_35")
        return say(FormatLangString(check.refusal, m_Param.Min));
    if (!check.refusal.empty())
        return say(LoadLangString(check.refusal));
    // With a maximum of 3 and a new value of 5 the user is asked first. On yes the stored maximum
    // becomes 5 before the option is written, and if raising it fails no option is added.
    if (check.aboveMax) {
        const std::string question =
            FormatLangString("IDS_DlgParamNewFunction_37", m_Param.Max, int(check.value));
        if (platform::messageBox(question, {}, MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        if (raiseMaximum(m_sys, m_Param.NUM, check.value))
            SetDlgItemText(IDC_MAX, std::to_string(check.value));
        else
            return say(LoadLangString("IDS_DlgParamNewFunction_38"));
    }
    int ok = 0;
    if (check.existingValue) {
        if (platform::messageBox(valueText + LoadLangString("IDS_DlgParamNewFunction_39"), {},
                                 MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        ok = updateOption(m_sys, m_Param.NUM, check.value, description);
        say(LoadLangString(ok ? "IDS_DlgParamNewFunction_40" : "IDS_DlgParamNewFunction_41"));
    } else {
        ok = insertOption(m_sys, m_Param.NUM, check.value, description);
        say(LoadLangString(ok ? "IDS_DlgParamNewFunction_42" : "IDS_DlgParamNewFunction_43"));
    }
    // Runs even when the option could not be written, since the maximum may have been raised just
    // before.
    reloadAndRefresh(m_Param.NUM);
    // m_Param is a copy, so it is fetched again; otherwise the next check would work with the old
    // options and limits.
    m_sys.FindParameter(m_Param.NUM, m_Param);
    fillOptions();
}

// Deletes the option whose value stands in the value box; the description plays no part. The last
// remaining option is refused, so this command cannot leave a code of this kind without one.
void CDlgParamNewFunction::OnDeleteOption() {
    if (m_Param.Options.size() <= 1)
        return say(LoadLangString("IDS_DlgParamNewFunction_44"));
    const std::string valueText = GetDlgItemText(IDC_OPTION_VALUE);
    long long value = 0;
    const bool number = parseWholeInteger(valueText, value);
    // The comparison runs only if the text parsed as a number, so the starting 0 in value cannot
    // match an option by chance.
    const bool known = number && std::any_of(m_Param.Options.begin(), m_Param.Options.end(),
                                             [&](const CSelectVal& option) { return option.VALUE == value; });
    // Only an option the code has is deleted: other text names none.
    if (!known)
        return say(valueText + LoadLangString("IDS_DlgParamNewFunction_45"));
    // On failure the table and the list are left as they were, without a reload.
    if (!deleteOption(m_sys, m_Param.NUM, value))
        return say(LoadLangString("IDS_DlgParamNewFunction_47"));
    say(LoadLangString("IDS_DlgParamNewFunction_46"));
    reloadAndRefresh(m_Param.NUM);
    // The new copy also keeps the count right for the last-option test at the next deletion.
    m_sys.FindParameter(m_Param.NUM, m_Param);
    fillOptions();
}
