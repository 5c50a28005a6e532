# The sanitizer options every run of the sanitizer build uses (scripts/sanitize.sh, scripts/soak.sh, CI).
# Sourced, not run.
_supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# intercept_tls_get_addr=0: the leak checker otherwise crashes at exit in processes that load Mesa's GL driver.
# fast_unwind_on_malloc stays on: the slow unwinder deadlocks inside Mesa's shader compiler.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0:strict_string_checks=0${ASAN_EXTRA:+:$ASAN_EXTRA}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$_supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$_supp/lsan.supp:print_suppressions=0"
unset _supp
