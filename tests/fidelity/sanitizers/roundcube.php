<?php
// SPDX-License-Identifier: GPL-2.0-or-later

// Passes each IN file through Roundcube's washtml exactly as Roundcube does when it shows an HTML
// message to a reader with remote content blocked, and writes to OUT what Roundcube would put in
// the page. Arguments: ROOT IN OUT [IN OUT ...], ROOT being the folder roundcube-core was unpacked
// into (it holds usr/share/roundcube and etc/roundcube).

if ($argc < 4 || ($argc - 2) % 2 !== 0) {
    fwrite(STDERR, "sanitize roundcube: expected ROOT IN OUT [IN OUT ...]\n");
    exit(2);
}

$root = rtrim($argv[1], '/');
if (!is_file("$root/usr/share/roundcube/program/include/iniset.php")) {
    fwrite(STDERR, "sanitize roundcube: no Roundcube unpacked in $root"
        . " (scripts/install-deps.sh unpacks it)\n");
    exit(1);
}

define('INSTALL_PATH', "$root/usr/share/roundcube/");
define('RCMAIL_CONFIG_DIR', "$root/etc/roundcube");
require_once INSTALL_PATH . 'program/include/iniset.php';

// The mail view reaches the application object only for the output's asset paths, so the
// application is brought up with its configuration alone: no database, session, plugins or IMAP.
class sanitizer_app extends rcmail
{
    public static function start()
    {
        $app = new sanitizer_app();
        self::$instance = $app;
        $app->init(0);
        // Errors go to standard error, where the caller shows them, and not to a log file.
        $app->config->set('log_driver', 'stdout');
        $app->output = new rcmail_output_html('mail');
        return $app;
    }
}

// A warning while washing (a file that cannot be read, a parser complaint) fails the run instead
// of leaving a half-washed page; warnings silenced with @, such as the autoloader's probes, stay so.
set_error_handler(static function ($severity, $message, $file, $line) {
    if (!(error_reporting() & $severity)) {
        return false;
    }
    throw new ErrorException($message, 0, $severity, $file, $line);
}, E_ALL & ~E_DEPRECATED & ~E_USER_DEPRECATED);

try {
    sanitizer_app::start();
    if (!class_exists('Masterminds\HTML5')) {
        throw new RuntimeException('Masterminds HTML5 is not installed (php-masterminds-html5):'
            . ' washtml would fall back to DOMDocument and wash differently');
    }

    for ($i = 2; $i < $argc; $i += 2) {
        $input = $argv[$i];
        $output = $argv[$i + 1];
        $body = file_get_contents($input);
        if ($body === false) {
            throw new RuntimeException("$input: cannot be read");
        }

        // What rcmail_action_mail_show::message_body() hands to print_body() for the first HTML
        // part of a message whose remote content is blocked, merged with print_body()'s defaults.
        $part_no = 1;
        $container_attrib = ['class' => 'message-htmlpart', 'id' => 'message-htmlpart' . $part_no];
        $data = [
            'type' => 'html',
            'body' => $body,
            'id' => '1',
            'safe' => false,
            'plain' => false,
            'css_prefix' => 'v' . $part_no,
            'body_class' => 'rcmBody',
            'container_id' => $container_attrib['id'],
            'container_attrib' => $container_attrib,
            'inline_html' => true,
        ];
        $washed = rcmail_action_mail_index::wash_html($data['body'], $data, []);
        // message_body() puts every part in a container of its own.
        $page = html::div($container_attrib, $washed);

        if (file_put_contents($output, $page) !== strlen($page)) {
            throw new RuntimeException("$output: cannot be written");
        }
    }
} catch (Throwable $error) {
    fwrite(STDERR, 'sanitize roundcube: ' . $error->getMessage() . "\n");
    exit(1);
}
