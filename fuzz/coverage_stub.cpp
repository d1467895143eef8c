// The edge-coverage callback of -fsanitize-coverage=trace-pc as a weak no-op, linked into
// every program of the coverage build (the fuzz engine's own definition replaces it).
extern "C" __attribute__((weak, no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {}
