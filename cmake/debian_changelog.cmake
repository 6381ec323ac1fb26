# cmake -DSOURCE=CHANGELOG.md -DCONTROL=debian/control -DOUTPUT=debian/changelog
#       [-DCHECK=ON] -P debian_changelog.cmake
# CHANGELOG.md is the one changelog: this writes it as debian/changelog (make
# debian/changelog), with the source package's name and maintainer of
# debian/control. With CHECK it writes nothing and fails when OUTPUT is not
# what it would write (a test runs that). Each section
#   ## 1.0.0 — 2026-12-14
# becomes an entry "PACKAGE (1.0.0) unstable; urgency=medium" dated that
# day; each paragraph and each "- " item of it becomes a "  * " item, its
# further lines indented by four blanks. What is under "## Unreleased" stays
# out until it is released.
file(STRINGS ${CONTROL} control_fields REGEX "^(Source|Maintainer): " ENCODING UTF-8)
foreach(field IN LISTS control_fields)
  if(field MATCHES "^Source: (.+)$")
    set(PACKAGE "${CMAKE_MATCH_1}")
  elseif(field MATCHES "^Maintainer: (.+)$" AND NOT DEFINED MAINTAINER)
    set(MAINTAINER "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT DEFINED PACKAGE OR NOT DEFINED MAINTAINER)
  message(FATAL_ERROR "${CONTROL}: no Source or no Maintainer field")
endif()
file(STRINGS ${SOURCE} lines ENCODING UTF-8)
set(MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(DAYS Sun Mon Tue Wed Thu Fri Sat)
set(MONTH_OFFSETS 0 3 2 5 0 3 5 1 4 6 2 4)

# The day of the week by Sakamoto's rule.
function(rfc2822_date iso result)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${iso}")
  if(NOT CMAKE_MATCH_0)
    message(FATAL_ERROR "${SOURCE}: '${iso}' is not a date such as 2026-12-14")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2} - 1")  # leading zeros are no octal for math()
  set(day ${CMAKE_MATCH_3})
  list(GET MONTH_OFFSETS ${month} offset)
  set(y ${year})
  if(month LESS 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET DAYS ${weekday} weekday)
  list(GET MONTHS ${month} month)
  set(${result} "${weekday}, ${day} ${month} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

set(out "")
set(trailer "")
set(in_item FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) +[^ ]+ +([^ ]+)$")  # "## VERSION — DATE"
    rfc2822_date(${CMAKE_MATCH_2} date)
    string(APPEND out "${trailer}${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
    set(in_item FALSE)
  elseif(trailer STREQUAL "")
    # The title and the words before the first version.
  elseif(line STREQUAL "")
    set(in_item FALSE)
  elseif(line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
    set(in_item TRUE)
  elseif(in_item)
    string(REGEX REPLACE "^ +" "" line "${line}")
    string(APPEND out "    ${line}\n")
  else()
    string(APPEND out "  * ${line}\n")
    set(in_item TRUE)
  endif()
endforeach()
if(trailer STREQUAL "")
  message(FATAL_ERROR "${SOURCE}: no section '## VERSION — DATE'")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
set(text "${out}${trailer}")
if(CHECK)
  file(READ ${OUTPUT} current)
  if(NOT current STREQUAL text)
    message(FATAL_ERROR "${OUTPUT} is not ${SOURCE} as a Debian changelog: "
                        "make debian/changelog writes it again")
  endif()
else()
  file(WRITE ${OUTPUT} "${text}")
endif()
