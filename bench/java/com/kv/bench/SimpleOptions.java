package com.kv.bench;

import java.nio.file.Path;

/** The command line of the harnesses that take only "--out FILE [--smoke]". */
record SimpleOptions(Path out, boolean smoke) {
    static SimpleOptions parse(String[] args, String program) {
        Path out = null;
        boolean smoke = false;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--out" -> out = i + 1 < args.length ? Path.of(args[++i]) : null;
                case "--smoke" -> smoke = true;
                default -> usage(program);
            }
        }
        if (out == null)
            usage(program);
        return new SimpleOptions(out, smoke);
    }

    private static void usage(String program) {
        System.err.println("usage: " + program + " --out FILE [--smoke]");
        System.exit(2);
    }
}
