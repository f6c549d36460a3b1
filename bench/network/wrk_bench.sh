#!/usr/bin/env bash
# Builds the network benchmark and runs wrk (10 s, 8 keep-alive connections) against the real
# TLS server on 127.0.0.1: /health and one route through the whole middleware chain.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v wrk >/dev/null || ./scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target network_bench
./build/dev/bench/network_bench "$@"
