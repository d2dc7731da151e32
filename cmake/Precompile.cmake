# vellum_precompile_widgets(<target>...): the Qt Widgets headers that nearly every file of the
# manager's libraries reads, compiled once and read by all their files: parsing them is nearly half
# of such a file's compile. The first target makes the header; the others, which link it, reuse it
# (they are built with the same flags). Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to
# check that each file includes what it uses.
function(vellum_precompile_widgets first)
  target_precompile_headers(${first} PRIVATE
    <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QHBoxLayout> <QLabel> <QLineEdit>
    <QPushButton> <QString> <QVBoxLayout> <QWidget> <functional> <memory> <string> <vector>)
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM ${first})
  endforeach()
endfunction()
