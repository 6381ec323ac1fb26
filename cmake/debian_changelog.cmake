# cmake -DSOURCE=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=zarev
#       -DMAINTAINER="Name <address>" -P debian_changelog.cmake
# Writes CHANGELOG.md in the format of a Debian changelog, as a package's
# /usr/share/doc/<package>/changelog(.gz) has it. Each section
#   ## 1.0.0 — 2026-12-14
# becomes an entry "PACKAGE (1.0.0) unstable; urgency=medium" dated that
# day; each paragraph and each "- " item of it becomes a "  * " item, its
# further lines indented by four blanks.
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
file(WRITE ${OUTPUT} "${out}${trailer}")
