#include "admin/results_arguments.hpp"

#include <string>

namespace plebix {
namespace {

void add_output_option(CLI::App& command_app, AdminCommand& command) {
    command_app
        .add_option("-o,--output", command.output_path,
                    "write to FILE, not standard output: to a new file beside it, renamed over it when whole")
        ->type_name("FILE");
}

}  // namespace

CLI::App* add_bulletin_command(CLI::App& app, AdminCommand& command) {
    using Options = BulletinOptions;
    CLI::App* bulletin = app.add_subcommand(
        "bulletin", "Write the results as a screen file for a BBS bulletin (\\r\\n line ends, CP437)");
    BulletinOptions& options = command.bulletin;
    bulletin
        ->add_option_function<std::string>(
            "--format", [&options](const std::string& name) {
                options.format = name == "text" ? Options::Format::text : Options::Format::ansi;
            },
            "ansi (colour, CP437 blocks; the default) or text (plain characters)")
        ->check(CLI::IsMember({"ansi", "text"}));
    bulletin
        ->add_option_function<std::string>(
            "--charset", [&options](const std::string& name) {
                options.charset = name == "utf-8" ? Options::Charset::utf8 : Options::Charset::cp437;
            },
            "cp437 (the default), or utf-8 for a BBS that shows UTF-8 files")
        ->check(CLI::IsMember({"cp437", "utf-8"}));
    bulletin->add_option("--width", options.width, "the callers' screen width in columns (80)")
        ->check(CLI::Range(kMinBulletinWidth, kMaxBulletinWidth));
    bulletin->add_option("--topics", options.topics, "only these topics, by the numbers callers see, as 1,3,4")
        ->delimiter(',')
        ->check(CLI::PositiveNumber);
    add_output_option(*bulletin, command);
    return bulletin;
}

CLI::App* add_html_command(CLI::App& app, AdminCommand& command) {
    CLI::App* html =
        app.add_subcommand("html", "Write the results as one self-contained HTML page with a chart per topic");
    html->add_option("--title", command.html.title, "the page's title (\"Voting results\")");
    add_output_option(*html, command);
    return html;
}

}  // namespace plebix
