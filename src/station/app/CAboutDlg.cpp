/*
 * Builds a small About dialog with Qt: a 48-pixel icon spanning two grid rows on the left, and
 * beside it the application version and a one-line description. An OK button spans both columns
 * below them and accepts the dialog.
 */
#include "CAboutDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Corvane"));
    auto *layout = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/res/images/128.png")).pixmap(48, 48));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(
        new QLabel(QStringLiteral("Corvane Version %1").arg(QCoreApplication::applicationVersion()), this), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Ground station for a small fixed-wing aircraft"), this), 1, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 2, 0, 1, 2);
}
