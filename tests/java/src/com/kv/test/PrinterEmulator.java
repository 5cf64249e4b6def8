package com.kv.test;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.List;

/**
 * A network printer on 127.0.0.1 for tests and the demo. It records every byte each
 * connection receives and plays one script per connection: cues that fire once the
 * connection has received a number of bytes, each running steps in order (answer bytes,
 * pause, close the connection, reset it). A connection without a script stays silent.
 */
public final class PrinterEmulator implements AutoCloseable {
    private static final long WAIT_MS = 15_000;

    /** One thing the printer does on a cue. */
    public interface Step {
        /** Returns false when the step ended the connection. */
        boolean run(Socket socket) throws IOException, InterruptedException;
    }

    /** Steps that run once the connection has received at least {@code bytes} bytes. */
    public static final class Cue {
        final int bytes;
        final Step[] steps;

        Cue(int bytes, Step[] steps) {
            this.bytes = bytes;
            this.steps = steps;
        }
    }

    public static Cue after(int bytes, Step... steps) {
        return new Cue(bytes, steps);
    }

    public static Step answer(byte[] bytes) {
        byte[] copy = bytes.clone();
        return socket -> {
            socket.getOutputStream().write(copy);
            socket.getOutputStream().flush();
            return true;
        };
    }

    /** Answers the given values, each taken as one byte (0 to 255). */
    public static Step answer(int... values) {
        byte[] bytes = new byte[values.length];
        for (int i = 0; i < values.length; i++)
            bytes[i] = (byte) values[i];
        return answer(bytes);
    }

    public static Step pause(long millis) {
        return socket -> {
            Thread.sleep(millis);
            return true;
        };
    }

    /** Closes the printer's side of the connection (FIN); what the client still sends is recorded. */
    public static Step hangUp() {
        return socket -> {
            socket.shutdownOutput();
            return true;
        };
    }

    /** Resets the connection: SO_LINGER 0, so closing sends RST. */
    public static Step reset() {
        return socket -> {
            socket.setSoLinger(true, 0);
            socket.close();
            return false;
        };
    }

    /** What one accepted connection received and whether it has ended. */
    private static final class Connection {
        final ByteArrayOutputStream received = new ByteArrayOutputStream();
        boolean ended;
    }

    private final ServerSocket server;
    private final Deque<List<Cue>> scripts = new ArrayDeque<>();
    private final List<Connection> connections = new ArrayList<>();
    private final List<Socket> sockets = new ArrayList<>();

    private PrinterEmulator() throws IOException {
        server = new ServerSocket(0, 50, InetAddress.getByName("127.0.0.1"));
        Thread acceptor = new Thread(this::acceptLoop, "printer-emulator-accept");
        acceptor.setDaemon(true);
        acceptor.start();
    }

    /** A printer on a free port of 127.0.0.1. */
    public static PrinterEmulator start() throws IOException {
        return new PrinterEmulator();
    }

    public int port() {
        return server.getLocalPort();
    }

    /** Adds a script for the next connection that has none yet. */
    public synchronized PrinterEmulator script(Cue... cues) {
        scripts.addLast(Arrays.asList(cues));
        return this;
    }

    public synchronized int connectionCount() {
        return connections.size();
    }

    /** Everything connection {@code index} has received so far. */
    public synchronized byte[] received(int index) {
        return connections.get(index).received.toByteArray();
    }

    /** Waits until connection {@code index} exists and has received at least {@code count} bytes. */
    public synchronized byte[] awaitReceived(int index, int count) throws InterruptedException {
        long deadline = System.currentTimeMillis() + WAIT_MS;
        while (connections.size() <= index || connections.get(index).received.size() < count) {
            long left = deadline - System.currentTimeMillis();
            if (left <= 0)
                throw new AssertionError("printer emulator: connection " + index + " did not receive " + count
                        + " bytes (connections: " + connections.size() + ")");
            wait(left);
        }
        return received(index);
    }

    /** Waits until the client has closed connection {@code index} or the printer ended it. */
    public synchronized void awaitEnd(int index) throws InterruptedException {
        awaitReceived(index, 0);
        long deadline = System.currentTimeMillis() + WAIT_MS;
        while (!connections.get(index).ended) {
            long left = deadline - System.currentTimeMillis();
            if (left <= 0)
                throw new AssertionError("printer emulator: connection " + index + " did not end");
            wait(left);
        }
    }

    @Override
    public void close() throws IOException {
        server.close();
        synchronized (this) {
            for (Socket s : sockets)
                s.close();
        }
    }

    private void acceptLoop() {
        try {
            for (;;) {
                Socket socket = server.accept();
                Connection connection = new Connection();
                List<Cue> script;
                synchronized (this) {
                    connections.add(connection);
                    sockets.add(socket);
                    script = scripts.isEmpty() ? List.of() : scripts.removeFirst();
                    notifyAll();
                }
                Thread t = new Thread(() -> serve(socket, connection, script), "printer-emulator-connection");
                t.setDaemon(true);
                t.start();
            }
        } catch (IOException closed) {
            // the emulator was closed
        }
    }

    private void serve(Socket socket, Connection connection, List<Cue> script) {
        int nextCue = 0;
        int total = 0;
        byte[] buffer = new byte[65536];
        try (socket) {
            InputStream in = socket.getInputStream();
            for (;;) {
                while (nextCue < script.size() && script.get(nextCue).bytes <= total) {
                    for (Step step : script.get(nextCue++).steps)
                        if (!step.run(socket))
                            return;
                }
                int n = in.read(buffer);
                if (n < 0)
                    return;
                synchronized (this) {
                    connection.received.write(buffer, 0, n);
                    notifyAll();
                }
                total += n;
            }
        } catch (IOException | InterruptedException e) {
            // a reset by the client or the emulator closing: the connection has ended
        } finally {
            synchronized (this) {
                connection.ended = true;
                notifyAll();
            }
        }
    }
}
