package com.kv.test;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** Reads the printer library's "data.log" back as "[Function]text" entries, time stamps removed. */
public final class LogFiles {
    private static final Pattern STAMPED = Pattern.compile("^\\[\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\](.*)$");

    private LogFiles() {
    }

    /** Every CR LF line of the file; a time-stamped line loses its stamp, a dump line stays as it is. */
    public static List<String> entries(Path file) throws IOException {
        String text = new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1);
        List<String> out = new ArrayList<>();
        for (String line : Arrays.asList(text.split("\r\n", -1))) {
            Matcher m = STAMPED.matcher(line);
            out.add(m.matches() ? m.group(1) : line);
        }
        if (!out.isEmpty() && out.get(out.size() - 1).isEmpty())
            out.remove(out.size() - 1);
        return out;
    }

    /** The entries written under one function name, with the name removed. */
    public static List<String> of(Path file, String function) throws IOException {
        String prefix = "[" + function + "]";
        List<String> out = new ArrayList<>();
        for (String e : entries(file))
            if (e.startsWith(prefix))
                out.add(e.substring(prefix.length()));
        return out;
    }
}
