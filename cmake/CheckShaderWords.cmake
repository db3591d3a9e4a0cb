# The shader compilers and the kernels that evaluate a program name every word of an entry
# (contract/ShaderWords.h). A position written as a number bypasses the one declaration both
# sides share, so a compiler and a kernel could disagree about it unseen: this lists each such
# read or write in the sources of FOLDERS (test sources left out, where a number pins the stored
# layout on purpose) and fails when there is one.
#
#   cmake "-DFOLDERS=<folder>;..." -P CheckShaderWords.cmake

if(NOT FOLDERS)
  message(FATAL_ERROR "FOLDERS is not set")
endif()

set(_faults 0)
foreach(_folder IN LISTS FOLDERS)
  file(GLOB _sources ${_folder}/*.cpp ${_folder}/*.h)
  list(FILTER _sources EXCLUDE REGEX "_test\\.cpp$|TestSupport\\.h$")
  foreach(_source IN LISTS _sources)
    # One list element per line: the characters a list would split or group on are swapped out.
    file(READ ${_source} _text)
    string(REPLACE ";" "," _text "${_text}")
    string(REPLACE "[" "<" _text "${_text}")
    string(REPLACE "]" ">" _text "${_text}")
    string(REPLACE "\\" "/" _text "${_text}")
    string(REPLACE "\n" ";" _lines "${_text}")
    set(_number 0)
    foreach(_line IN LISTS _lines)
      math(EXPR _number "${_number} + 1")
      # entry.word[3], or a word by position through the system (wordAt is for tests and dumps).
      if(_line MATCHES "word<[0-9]+>" OR _line MATCHES "[.>]wordAt\\(")
        string(STRIP "${_line}" _shown)
        message(NOTICE "${_source}:${_number}: a shader word by its number: ${_shown}")
        math(EXPR _faults "${_faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} shader words by their numbers")
endif()
