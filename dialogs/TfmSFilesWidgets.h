#pragma once
// Controls the pages of the server file setup dialog build alike.
#include <QApplication>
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

// The grid every page lays its rows in, with the style's margins and spacing: captions in
// column 0, as wide on every page as the widest caption, fields from column 1 on.
inline QGridLayout* NewPageGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setColumnMinimumWidth(0, page->fontMetrics().horizontalAdvance("Update File Path: ") + 4);
    return grid;
}

// A row of controls inside one grid cell, spaced as the style spaces controls (a nested layout
// would otherwise take no spacing).
inline QHBoxLayout* NewRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(QApplication::style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    return row;
}

}  // namespace vellum::dialogs::sfiles
