#pragma once

#include "BitTraceChoice.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <string>
#include <vector>

// The face the bit, DI and DO selection dialogs share: one check box per covered bit, labelled
// and checked from the mask; OK leaves the new mask and the names and colours of the checked
// bits, ascending.
class BitSelectDialog : public platform::ui::Window<QDialog> {
public:
    int DoModal() { return exec(); }
    void OnOK();
    // The check box of bit k, by id.
    int CheckId(int k) const { return m_firstCheckId + k; }

    int m_nBitMask = 0;
    std::vector<std::string> m_SelNames;
    std::vector<std::uint32_t> m_SelColors;

protected:
    BitSelectDialog(BitDialogKind kind, int templateId, int firstCheckId, const char* caption, int mask,
                    std::vector<std::string> names, QWidget* parent);
    // Builds the labels, checks the boxes and applies the language; run by each dialog's
    // constructor.
    void OnInitDialog();

    std::vector<std::string> m_BitNames; // the bit dialog's 16 names; empty in the others

private:
    BitDialogKind m_kind;
    int m_templateId;
    int m_firstCheckId;
    std::vector<std::string> m_labels;
};
