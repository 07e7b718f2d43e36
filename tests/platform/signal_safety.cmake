# Checks that the signal handlers of platform/posix/terminal.cpp call only
# async-signal-safe functions, however deep: GCC writes the file's call graph
# (-fcallgraph-info), and the walk follows it from each handler through the
# file's own functions to every outside function they reach, each of which
# must be on the list below. clang-tidy's check for this follows handlers
# installed with signal() only, not sigaction(), and not in C++17 and later.
#
# Only direct calls are edges of the graph. A call through a function pointer
# (such as sigaction's of the handler set_handler is given: its callers pass
# the handlers as pointers) is not seen. So the handlers are found in the
# source instead, as the arguments of the calls that install them, and each
# must be a function of the graph.
# The file is compiled at -O0, so that no call is hidden by inlining.
#
# Run with -DCXX=<GCC's C++ compiler> -DCXX_FLAGS=<flags separated by |>
# -DSOURCE_DIR=<the project's sources> -DSCRATCH=<a directory of its own>.
cmake_minimum_required(VERSION 3.25)

set(source platform/posix/terminal.cpp)
set(own_namespace "platform::terminal::")

# The async-signal-safe functions of POSIX.1-2017 (System Interfaces, 2.4.3
# Signal Actions), less three: fork() (its atfork handlers may call anything;
# the standard's next edition drops it), and longjmp() and siglongjmp()
# (safe only where the interrupted code was itself safe); plus one from that
# next edition, POSIX.1-2024: _Fork(), a fork that runs no atfork handlers.
set(posix_safe
  _Exit _Fork _exit abort accept access aio_error aio_return aio_suspend alarm bind
  cfgetispeed cfgetospeed cfsetispeed cfsetospeed chdir chmod chown
  clock_gettime close connect creat dup dup2 execl execle execv execve
  faccessat fchdir fchmod fchmodat fchown fchownat fcntl fdatasync fexecve ffs
  fstat fstatat fsync ftruncate futimens getegid geteuid getgid getgroups
  getpeername getpgrp getpid getppid getsockname getsockopt getuid htonl htons
  kill link linkat listen lseek lstat memccpy memchr memcmp memcpy memmove
  memset mkdir mkdirat mkfifo mkfifoat mknod mknodat ntohl ntohs open openat
  pause pipe poll posix_trace_event pselect pthread_kill pthread_self
  pthread_sigmask raise read readlink readlinkat recv recvfrom recvmsg rename
  renameat rmdir select sem_post send sendmsg sendto setgid setpgid setsid
  setsockopt setuid shutdown sigaction sigaddset sigdelset sigemptyset
  sigfillset sigismember signal sigpause sigpending sigprocmask sigqueue sigset
  sigsuspend sleep sockatmark socket socketpair stat stpcpy stpncpy strcat
  strchr strcmp strcpy strcspn strlen strncat strncmp strncpy strnlen strpbrk
  strrchr strspn strstr strtok_r symlink symlinkat tcdrain tcflow tcflush
  tcgetattr tcgetpgrp tcsendbreak tcsetattr tcsetpgrp time timer_getoverrun
  timer_gettime timer_settime times umask uname unlink unlinkat utime
  utimensat utimes wait waitpid wcpcpy wcpncpy wcscat wcschr wcscmp wcscpy
  wcscspn wcslen wcsncat wcsncmp wcsncpy wcsnlen wcspbrk wcsrchr wcsspn wcsstr
  wcstok wmemchr wmemcmp wmemcpy wmemmove wmemset write)
# glibc: errno is *__errno_location(), reading and setting it is safe; and
# some of the above under the names glibc gives them for 64-bit file offsets
# and times (_FILE_OFFSET_BITS=64, _TIME_BITS=64 on 32-bit targets).
set(glibc_safe __errno_location open64 openat64 fcntl64 __fcntl_time64 __clock_gettime64)
# Linux: close_range(), which glibc makes the one system call, and which
# closes each descriptor of the range as close() does. No call of POSIX's
# list closes every descriptor: a loop of close() up to the limit on open
# files misses those above it, kept open when the limit was lowered.
set(linux_safe close_range)
set(safe ${posix_safe} ${glibc_safe} ${linux_safe})

# ---- The handlers, from the source ----

file(READ "${SOURCE_DIR}/${source}" text)
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
# Brackets would group list elements made of the text.
string(REPLACE "[" "<bracket>" text "${text}")
string(REPLACE "]" "<bracket>" text "${text}")

# A handler handed on as a function pointer (set_handler's own parameter) is
# not one itself: the handlers are what its callers pass.
string(REGEX MATCHALL "\\(\\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\\)[ \t]*\\(" pointers "${text}")
list(TRANSFORM pointers REPLACE "^\\(\\*[ \t]*([A-Za-z_][A-Za-z0-9_]*).*" "\\1")

set(handlers "")
set(unclear "")
# The arguments of the call whose "(" opens `rest`, in `out`.
function(call_arguments rest out)
  string(LENGTH "${rest}" length)
  set(depth 0)
  set(argument "")
  set(arguments "")
  foreach(i RANGE 1 ${length})
    if(i EQUAL length)
      break()
    endif()
    string(SUBSTRING "${rest}" ${i} 1 c)
    if(c STREQUAL "(")
      math(EXPR depth "${depth} + 1")
    elseif(c STREQUAL ")")
      if(depth EQUAL 0)
        break()
      endif()
      math(EXPR depth "${depth} - 1")
    elseif(c STREQUAL "," AND depth EQUAL 0)
      string(STRIP "${argument}" argument)
      list(APPEND arguments "${argument}")
      set(argument "")
      continue()
    endif()
    string(APPEND argument "${c}")
  endforeach()
  string(STRIP "${argument}" argument)
  list(APPEND arguments "${argument}")
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

# Classifies what is installed as a handler: a function's name, a pointer
# handed on, the default or ignore action, or something the check cannot
# follow (which fails it).
macro(add_handler expression)
  string(REGEX REPLACE "^&[ \t]*" "" name "${expression}")
  string(REGEX REPLACE "^.*::" "" name "${name}")
  if(expression MATCHES "^&?[ \t]*[A-Za-z_][A-Za-z0-9_:]*$")
    if(NOT name MATCHES "^SIG_(DFL|IGN)$" AND NOT name IN_LIST pointers)
      list(APPEND handlers ${name})
    endif()
  elseif(NOT expression MATCHES "^[A-Za-z_][A-Za-z0-9_: ]*\\([ \t]*\\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\\)[ \t]*\\(")
    # (what is not a parameter's declaration, as in set_handler's own)
    list(APPEND unclear "${expression}")
  endif()
endmacro()

# set_handler(sig, handler, flags), take_over(sig, handler, flags), signal(sig, handler)
set(rest "${text}")
while(rest MATCHES "(^|[^A-Za-z0-9_])(set_handler|take_over|signal)[ \t\r\n]*(\\(.*)$")
  set(rest "${CMAKE_MATCH_3}")
  string(SUBSTRING "${rest}" 0 400 call)
  call_arguments("${call}" arguments)
  list(LENGTH arguments count)
  if(count GREATER_EQUAL 2)
    list(GET arguments 1 expression)
    add_handler("${expression}")
  endif()
  string(SUBSTRING "${rest}" 1 -1 rest)
endwhile()
# sa.sa_handler = handler, sa.sa_sigaction = handler
string(REGEX MATCHALL "(\\.|->)[ \t]*sa_(handler|sigaction)[ \t\r\n]*=[^=][^;]*" assignments "${text}")
foreach(assignment IN LISTS assignments)
  string(REGEX REPLACE "^[^=]*=(.*)$" "\\1" expression "${assignment}")
  string(STRIP "${expression}" expression)
  add_handler("${expression}")
endforeach()
list(REMOVE_DUPLICATES handlers)

if(unclear)
  list(JOIN unclear "\n  " unclear)
  string(REPLACE "<bracket>" "[]" unclear "${unclear}")
  message(FATAL_ERROR "${source}: cannot tell which function is installed as a signal handler here:\n  ${unclear}")
endif()
if(NOT handlers)
  message(FATAL_ERROR "${source}: no signal handlers found (installed with set_handler, take_over, "
                      "signal or sa_handler =); has their installation changed?")
endif()

# ---- The call graph ----

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
string(REPLACE "|" ";" flags "${CXX_FLAGS}")
# From the source directory, so that the graph names the file as above.
execute_process(COMMAND "${CXX}" ${flags} -O0 -fcallgraph-info "-I${SOURCE_DIR}"
                        -c ${source} -o "${SCRATCH}/terminal.o"
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${SCRATCH}/terminal.ci")
  message(FATAL_ERROR "${CXX} could not compile ${source} with -fcallgraph-info (${result}):\n${output}")
endif()

# One node or edge a line: node: { title: "T" label: "L" [shape : ellipse] }
# for each function, an ellipse for one only declared (outside the walk's
# reach); edge: { sourcename: "T" targetname: "T" label: "file:line:col" }.
file(READ "${SCRATCH}/terminal.ci" graph)
string(REPLACE ";" "<semicolon>" graph "${graph}")
string(REPLACE "[" "<bracket>" graph "${graph}")
string(REPLACE "]" "<bracket>" graph "${graph}")
string(REPLACE "\n" ";" graph "${graph}")

# Nodes by the MD5 of their title, as titles hold characters that variable
# names may not. A leading * marks an assembler name (a glibc redirection).
macro(key_of title out)
  string(REGEX REPLACE "^\\*" "" ${out} "${title}")
  string(MD5 ${out} "${${out}}")
endmacro()

set(functions "")
foreach(line IN LISTS graph)
  if(line MATCHES "^node: { title: \"([^\"]*)\" label: \"([^\"]*)\"( shape : ellipse)?")
    set(title "${CMAKE_MATCH_1}")
    set(label "${CMAKE_MATCH_2}")
    set(declared_only "${CMAKE_MATCH_3}")
    key_of("${title}" key)
    string(REGEX REPLACE "^\\*" "" name_${key} "${title}")
    string(REGEX REPLACE "\\\\n.*" "" declaration_${key} "${label}")
    if(declared_only)
      set(outside_${key} TRUE)
    else()
      set(outside_${key} FALSE)
      list(APPEND functions ${key})
    endif()
  elseif(line MATCHES "^edge: { sourcename: \"([^\"]*)\" targetname: \"([^\"]*)\" label: \"([^\"]*)\"")
    set(to "${CMAKE_MATCH_2}")
    set(at "${CMAKE_MATCH_3}")
    key_of("${CMAKE_MATCH_1}" from)
    list(APPEND calls_${from} "${to}")
    list(APPEND at_${from} "${at}")
  endif()
endforeach()
if(NOT functions)
  message(FATAL_ERROR "no functions in the call graph ${SCRATCH}/terminal.ci: has its format changed?")
endif()

# The key of an edge's target. A constructor or destructor called by its
# complete-object name (C1, D1) is a node by its base-object name (C2, D2),
# which it aliases. A target that is no node at all is outside the walk.
macro(target_key title out)
  key_of("${title}" ${out})
  if(NOT DEFINED outside_${${out}})
    string(REGEX REPLACE "([CD])1(E|I|B)" "\\12\\2" alias "${title}")
    key_of("${alias}" alias)
    if(DEFINED outside_${alias})
      set(${out} ${alias})
    else()
      string(REGEX REPLACE "^\\*" "" name_${${out}} "${title}")
      set(outside_${${out}} TRUE)
    endif()
  endif()
endmacro()

# A function's name as a reader knows it: C functions by their title, C++
# ones by their demangled declaration without its return type, parameters and
# template arguments, and without the namespaces of this file.
function(display_name key out)
  set(name "${name_${key}}")
  if(name MATCHES "^_Z" OR NOT outside_${key})
    set(declaration "${declaration_${key}}")
    string(REPLACE "operator()" "operator@call@" declaration "${declaration}")
    string(REPLACE "operator " "operator@space@" declaration "${declaration}")
    string(LENGTH "${declaration}" length)
    set(depth 0)
    set(found "")
    foreach(i RANGE ${length})
      if(i EQUAL length)
        break()
      endif()
      string(SUBSTRING "${declaration}" ${i} 1 c)
      if(c STREQUAL "<")
        math(EXPR depth "${depth} + 1")
      elseif(c STREQUAL ">")
        math(EXPR depth "${depth} - 1")
      elseif(depth GREATER 0)
      elseif(c STREQUAL " ")
        set(found "")
      elseif(c STREQUAL "(")
        break()
      else()
        string(APPEND found "${c}")
      endif()
    endforeach()
    string(REPLACE "operator@call@" "operator()" found "${found}")
    string(REPLACE "operator@space@" "operator " found "${found}")
    string(REPLACE "{anonymous}::" "" found "${found}")
    string(REPLACE "${own_namespace}" "" found "${found}")
    if(NOT found STREQUAL "")
      set(name "${found}")
    endif()
  endif()
  string(REPLACE "<bracket>" "[" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# ---- The walk ----

set(faults "")
set(sites "")
set(reached "")
set(safe_used "")
# Each handler must be a function of the graph, or the walk would pass by it.
set(missing "")
foreach(handler IN LISTS handlers)
  set(roots_${handler} "")
  foreach(key IN LISTS functions)
    if(declaration_${key} MATCHES "(^|[ :])${handler}\\(")
      list(APPEND roots_${handler} ${key})
    endif()
  endforeach()
  if(NOT roots_${handler})
    list(APPEND missing ${handler})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${source}: installed as signal handlers, but no functions of the file by these names "
                      "are in its call graph: ${missing}")
endif()

foreach(handler IN LISTS handlers)
  set(roots ${roots_${handler}})
  # Breadth first, so that each fault shows by a shortest path.
  set(seen ${roots})
  set(queue ${roots})
  foreach(root IN LISTS roots)
    set(path_${root} "${handler}")
  endforeach()
  while(queue)
    list(POP_FRONT queue from)
    list(LENGTH calls_${from} count)
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET calls_${from} ${i} title)
      list(GET at_${from} ${i} at)
      target_key("${title}" to)
      if(outside_${to})
        if(name_${to} IN_LIST safe)
          list(APPEND safe_used ${name_${to}})
        else()
          # One report a call, with the first handler's path to it.
          string(MD5 site "${from}|${to}|${at}")
          if(NOT site IN_LIST sites)
            list(APPEND sites ${site})
            display_name(${to} name)
            set(report_${site} "${path_${from}} -> ${name}   (called at ${at})")
            set(first_${site} ${handler})
          elseif(NOT handler STREQUAL first_${site} AND NOT handler IN_LIST also_${site})
            list(APPEND also_${site} ${handler})
          endif()
        endif()
      elseif(NOT to IN_LIST seen)
        list(APPEND seen ${to})
        list(APPEND queue ${to})
        display_name(${to} name)
        set(path_${to} "${path_${from}} -> ${name}")
      endif()
    endforeach()
  endwhile()
  list(APPEND reached ${seen})
endforeach()

foreach(site IN LISTS sites)
  if(also_${site})
    list(JOIN also_${site} ", " also)
    string(APPEND report_${site} ", from ${also} too")
  endif()
  list(APPEND faults "${report_${site}}")
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "${source}: a signal handler calls a function that is not async-signal-safe "
                      "(or whose safety this check cannot see):\n  ${faults}\n"
                      "Only the functions listed in ${CMAKE_CURRENT_LIST_FILE} may be called from a handler.")
endif()

list(REMOVE_DUPLICATES reached)
list(REMOVE_DUPLICATES safe_used)
list(SORT safe_used)
list(LENGTH handlers handler_count)
list(LENGTH reached reached_count)
list(LENGTH safe_used safe_count)
list(JOIN handlers ", " handlers)
list(JOIN safe_used ", " safe_used)
message(STATUS "${handler_count} signal handlers (${handlers}) reach ${reached_count} functions of ${source}, "
               "which call ${safe_count} outside ones, all async-signal-safe: ${safe_used}")
