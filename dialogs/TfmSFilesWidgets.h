#pragma once
// Controls the pages of the server file setup dialog build alike.
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

#include "dialogs/NamedWidgets.h"

namespace vellum::dialogs::sfiles {

inline QComboBox* NewList(const char* name, const QStringList& items, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}

inline QLabel* NewBoldLabel(const char* name, const char* caption, QWidget* parent)
{
    QLabel* label = gui::NewLabel(name, caption, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The small button with a folder picture that browses the server folder.
inline QPushButton* NewFolderButton(const char* name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setAccessibleName("Browse");
    button->hide();
    return button;
}

// The grid every page lays its rows in: captions in column 0, as wide on every page as the
// widest caption, fields from column 1 on.
inline QGridLayout* NewPageGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 10, 16, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, page->fontMetrics().horizontalAdvance("Update File Path: ") + 4);
    return grid;
}

// A row of controls inside one grid cell; a nested layout would otherwise take no spacing.
inline QHBoxLayout* NewRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    return row;
}

}  // namespace vellum::dialogs::sfiles
