#pragma once

#include "platform/ui/Window.h"

#include <QDialog>

class CSysParam;
class QGroupBox;

// "对象字典设置": the two object-dictionary entries a single-axis drive samples as its object
// channels, each an index (hexadecimal) and a sub-index (decimal) written with its button.
// Modeless, made once by its page; the typed values stay between openings. Enter writes both
// objects; Esc does nothing.
class OBJSET : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 322;
    static constexpr int kIndex1 = 1841, kSubIndex1 = 1842, kIndex2 = 1846, kSubIndex2 = 1847;
    static constexpr int kWrite1 = 1177, kWrite2 = 1178;

    explicit OBJSET(CSysParam& sys, QWidget* parent = nullptr);

    void Create();
    bool HasWindow() const { return isVisible(); }
    void OnWriteObject1();
    void OnWriteObject2();
    void OnCancel() { hide(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
    void accept() override {}
    void closeEvent(QCloseEvent* event) override;
    // A new language: the texts again; the typed values stay.
    void changeEvent(QEvent* event) override;

private:
    void setTexts();
    void write(int object, int indexId, int subIndexId);
    CSysParam& m_sys;
    QGroupBox* m_object1 = nullptr;
    QGroupBox* m_object2 = nullptr;
};
