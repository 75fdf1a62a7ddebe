# Writes a program's manual page or its bash completion from the program's own --help, so the
# option tables in the code stay the one place an option is described.
#
#   cmake -DPROGRAM=<program> -DKIND=man|bash -DTEMPLATE=<file.in> -DOUTPUT=<file> [-DGZIP=<gzip>]
#         -DVERSION=<version> -P HelpToText.cmake
#
# The help is QCommandLineParser's layout: "Options:" and "Arguments:" headings, one entry a line
# starting with two blanks, the description after a run of blanks, continued on lines indented
# further. In the template, @OPTIONS@ and @ARGUMENTS@ (manual page) or @OPTIONS@,
# @VALUE_OPTIONS@, @COMMANDS@ and @FILE_COMMANDS@ (completion) are replaced. The commands are read
# from the description of the argument "command": "info (default), capture, open FILE, ..., or
# selftest", a command taking a file when FILE follows its name.

foreach(required PROGRAM KIND TEMPLATE OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "HelpToText.cmake needs -D${required}=...")
  endif()
endforeach()

# The window program needs no display to print its help; sanitizer builds must not fail the build
# on what the system libraries leave behind at exit.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${PROGRAM}" --help
                OUTPUT_VARIABLE help ERROR_VARIABLE help_error RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${help_error}")
endif()

# Lists cannot hold semicolons: keep them aside while the text is split into lines.
string(REPLACE ";" "<semicolon>" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(section "")
set(names)        # one entry per option or argument, "<section>|<names>"
set(descriptions) # the description of the same entry
set(current_name "")
set(current_text "")
macro(finish_entry)
  if(NOT current_name STREQUAL "")
    list(APPEND names "${section}|${current_name}")
    list(APPEND descriptions "${current_text}")
  endif()
  set(current_name "")
  set(current_text "")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^(Options|Arguments):$")
    finish_entry()
    set(section "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "")
    continue()
  elseif(line MATCHES "^  ([^ ].*[^ ])   *([^ ].*)$")
    finish_entry()
    set(current_name "${CMAKE_MATCH_1}")
    set(current_text "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^  ([^ ].*)$")
    # A name too long for its column: the description starts on the next line.
    finish_entry()
    set(current_name "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +([^ ].*)$")
    if(current_text STREQUAL "")
      set(current_text "${CMAKE_MATCH_1}")
    else()
      set(current_text "${current_text} ${CMAKE_MATCH_1}")
    endif()
  else()
    finish_entry()
  endif()
endforeach()
finish_entry()
if(NOT names)
  message(FATAL_ERROR "${PROGRAM} --help lists no options")
endif()

# Text for troff: backslashes escaped, and a line never starts with a control character.
function(troff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(OPTIONS "")
set(ARGUMENTS "")
set(VALUE_OPTIONS "")
set(COMMANDS "")
set(FILE_COMMANDS "")
list(LENGTH names count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET names ${i} entry)
  list(GET descriptions ${i} text)
  string(REGEX REPLACE "^([A-Za-z]+)\\|.*$" "\\1" kind "${entry}")
  string(REGEX REPLACE "^[A-Za-z]+\\|" "" name "${entry}")
  if(KIND STREQUAL "man")
    troff_text(text "${text}")
    troff_text(name "${name}")
    if(kind STREQUAL "Options")
      # -h, --help  /  --simulate <MODEL>: names bold, the value's name in italics.
      string(REGEX REPLACE "(^|[ ,])((\\\\-)+[A-Za-z0-9][-A-Za-z0-9\\\\]*)" "\\1\\\\fB\\2\\\\fR" name "${name}")
      string(REGEX REPLACE "<([^>]+)>" "\\\\fI\\1\\\\fR" name "${name}")
      string(APPEND OPTIONS ".TP\n${name}\n${text}\n")
    else()
      string(APPEND ARGUMENTS ".TP\n\\fI${name}\\fR\n${text}\n")
    endif()
  elseif(KIND STREQUAL "bash" AND kind STREQUAL "Options")
    # "-h, --help" or "--bus <FIRST-LAST[=NAME]>": the names are what comes before the value's
    # name, separated by ", " (the value's name may hold dashes of its own).
    string(REGEX REPLACE " <.*$" "" words "${name}")
    string(REPLACE ", " ";" words "${words}")
    foreach(word IN LISTS words)
      if(NOT word MATCHES "^--?[A-Za-z0-9][-A-Za-z0-9]*$")
        message(FATAL_ERROR "${PROGRAM} --help: no option name '${word}' in '${name}'")
      endif()
    endforeach()
    list(JOIN words " " words)
    string(APPEND OPTIONS " ${words}")
    if(name MATCHES "<[^>]+>")
      string(APPEND VALUE_OPTIONS " ${words}")
    endif()
  elseif(KIND STREQUAL "bash" AND kind STREQUAL "Arguments" AND name STREQUAL "command")
    string(REPLACE ", " ";" forms "${text}")
    foreach(form IN LISTS forms)
      string(REGEX REPLACE "^or " "" form "${form}")
      if(NOT form MATCHES "^([a-z][-a-z0-9]*)( .*)?$")
        message(FATAL_ERROR "${PROGRAM} --help: no command name in '${form}' of '${text}'")
      endif()
      set(command "${CMAKE_MATCH_1}")
      string(APPEND COMMANDS " ${command}")
      if(form MATCHES "^[^ ]+ FILE( |$)")
        string(APPEND FILE_COMMANDS " ${command}")
      endif()
    endforeach()
  endif()
endforeach()
if(KIND STREQUAL "bash" AND COMMANDS STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help describes no argument \"command\"")
endif()
string(STRIP "${OPTIONS}" OPTIONS)
string(STRIP "${VALUE_OPTIONS}" VALUE_OPTIONS)
string(STRIP "${COMMANDS}" COMMANDS)
string(STRIP "${FILE_COMMANDS}" FILE_COMMANDS)
string(REGEX REPLACE "\n$" "" ARGUMENTS "${ARGUMENTS}")
string(REGEX REPLACE "\n$" "" OPTIONS "${OPTIONS}")

if(GZIP)
  configure_file("${TEMPLATE}" "${OUTPUT}.plain" @ONLY)
  # -n: no name or time stamp inside, so the package is the same from one build to the next.
  execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}.plain" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${OUTPUT} failed")
  endif()
  file(REMOVE "${OUTPUT}.plain")
else()
  configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
endif()
