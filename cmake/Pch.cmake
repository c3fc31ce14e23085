# Precompiled Qt headers. Most of a unit's compile time goes into parsing the same Qt headers;
# with GCC each header set is compiled once, by a holder target, and every target of its kind
# reuses it. A reused header must be built with the same options and with the same macros that
# the headers test, so the kinds follow what differs: the tests' build drops QT_NO_CAST_FROM_ASCII,
# and a target that does not link Qt Widgets and Qt Sql gets the core set only. QtTest's headers
# stay out: they test QT_TESTCASE_BUILDDIR, which differs per folder. A mismatch is not silent:
# -Winvalid-pch fails the build. Other compilers get one header per target (no reuse).

# The product's units include single classes; the tests include <QtTest>, which brings all of
# Qt Core.
set(DRAVO_PCH_PRODUCT_CORE
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QVariant> <QVector>
  <algorithm> <cmath> <functional> <memory> <optional> <stdexcept> <utility> <vector>)
set(DRAVO_PCH_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout>
  <QKeyEvent> <QLabel> <QLineEdit> <QPushButton> <QSpinBox> <QToolButton> <QVBoxLayout> <QWidget>
  <QSqlDatabase> <QSqlError> <QSqlQuery>)
set(DRAVO_PCH_PRODUCT_WIDGETS ${DRAVO_PCH_PRODUCT_CORE} ${DRAVO_PCH_WIDGETS})
set(DRAVO_PCH_TESTS_CORE <QtCore/QtCore> <cmath> <functional> <memory> <stdexcept>)
set(DRAVO_PCH_TESTS_WIDGETS ${DRAVO_PCH_TESTS_CORE} ${DRAVO_PCH_WIDGETS})

# Whether `target` links `lib`, directly or through the link interfaces of what it links
# (`out`), and whether a library outside Qt passes it compile options (`foreign`, such as the
# -D_REENTRANT of a pkg-config module): those could change what the shared headers mean.
function(dravo_pch_links target lib out foreign)
  set(${out} FALSE PARENT_SCOPE)
  set(${foreign} FALSE PARENT_SCOPE)
  set(seen "")
  set(pending ${target})
  set(compiled ${target})
  while(pending)
    list(POP_FRONT pending current)
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${current} ${prop})
      foreach(l IN LISTS libs)
        set(link_only FALSE)
        if(l MATCHES "^\\$<LINK_ONLY:(.*)>$")
          set(l ${CMAKE_MATCH_1})
          set(link_only TRUE)
        endif()
        if(l STREQUAL lib)
          set(${out} TRUE PARENT_SCOPE)
        endif()
        if(NOT TARGET ${l})
          continue()
        endif()
        # The target's own links (private ones too) and what their interfaces pass on reach
        # its compile; a library's private links do not.
        if(NOT link_only AND current IN_LIST compiled AND NOT l MATCHES "^Qt6::"
           AND (current STREQUAL target OR prop STREQUAL "INTERFACE_LINK_LIBRARIES"))
          list(APPEND compiled ${l})
          get_target_property(options ${l} INTERFACE_COMPILE_OPTIONS)
          if(options)
            set(${foreign} TRUE PARENT_SCOPE)
          endif()
        endif()
        if(NOT l IN_LIST seen)
          list(APPEND seen ${l})
          list(APPEND pending ${l})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

# Every C++ library and program below `dir` (its subfolders too) gets the headers of its kind;
# `group` tells apart folders whose compile definitions differ (product, tests). Called once the
# folder's targets exist, so new targets and tests need no edit.
function(dravo_precompile_headers dir group)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    dravo_precompile_headers(${sub} ${group})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR t MATCHES "^dravo_pch_" OR t MATCHES "_resources_[0-9]+$")
      continue()
    endif()
    dravo_pch_links(${t} Qt6::Core has_core foreign)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_directory_property(dir_options DIRECTORY ${dir} COMPILE_OPTIONS)
    if(NOT has_core OR foreign OR NOT "${options}" STREQUAL "${dir_options}")
      continue()
    endif()
    dravo_pch_links(${t} Qt6::Widgets has_widgets foreign)
    dravo_pch_links(${t} Qt6::Sql has_sql foreign)
    if(has_widgets AND has_sql)
      set(kind widgets)
    else()
      set(kind core)
    endif()
    string(TOUPPER "${group}_${kind}" key)
    set(headers ${DRAVO_PCH_${key}})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(holder dravo_pch_${group}_${kind})
      if(NOT TARGET ${holder})
        # Its one unit is empty; it only carries the header, built under the folder's settings.
        add_library(${holder} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PchHolder.cpp)
        if(kind STREQUAL "widgets")
          target_link_libraries(${holder} PRIVATE Qt6::Widgets Qt6::Sql)
        else()
          target_link_libraries(${holder} PRIVATE Qt6::Core)
        endif()
        set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
        target_precompile_headers(${holder} PRIVATE ${headers})
      endif()
      target_precompile_headers(${t} REUSE_FROM ${holder})
    else()
      target_precompile_headers(${t} PRIVATE ${headers})
    endif()
    # Most targets' moc unit is empty (their .moc is included by the source itself): loading
    # the headers into it would cost seconds for nothing.
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
